// The decimal digits of a real and their rounding to an output field: the
// only two places where the F and E conversions round.
#pragma once

#include <array>

namespace records {

// The magnitude of a real as 0.d1 d2 ... d18 x 10^exponent, digits as the
// characters '0' ... '9'. A zero (of either sign) has all digits '0' and
// exponent 0; any other finite value has d1 != '0'.
struct DigitString {
  static constexpr int size = 18;
  std::array<char, size> digits;
  int exponent;
};

// The first 18 significant digits of the exact decimal value of |value|,
// rounded to nearest with an exact tie going to the even 18th digit.
// `value` must be finite.
DigitString decimal_digits(float value) noexcept;
// The same for a double (a float widens to it exactly).
DigitString decimal_digits(double value) noexcept;

// Rounds `s` to keep its first `kept` digits: digit kept + 1 decides; above
// '5', or '5' with any non-zero digit after it, rounds up; an exact half and
// anything below stays. A carry out of d1 leaves 1 followed by zeros and
// raises the exponent by one. The digits after the kept ones become '0'.
// `kept` >= 18 changes nothing (the digits beyond the 18th are 0); kept >= 0.
void round_to_kept(DigitString& s, long long kept) noexcept;

}  // namespace records
