// SPDX-License-Identifier: MIT
// The decimal digits of a real and their rounding to an output field: the
// only place where the F and E conversions round.
//
// Every function here works on the exact binary value with integer
// arithmetic only (no floating-point formatting of the C++ library). A float
// argument widens to double without change, so the same digits serve single-
// and double-precision items.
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
DigitString decimal_digits(double value) noexcept;

// Rounds `s` to keep its first `kept` digits: digit kept + 1 decides; above
// '5', or '5' with any non-zero digit after it, rounds up; an exact half and
// anything below stays. A carry out of d1 leaves 1 followed by zeros and
// raises the exponent by one. The digits after the kept ones become '0'.
// `kept` >= 18 changes nothing (the digits beyond the 18th are 0); kept < 0
// changes nothing either.
void round_to_kept(DigitString& s, long long kept) noexcept;

// An e with 10^(e-1) <= |value| < 10^(e+1) for a finite non-zero value, from
// its binary exponent alone: the exponent of its digit string is e or e + 1.
int decimal_exponent_estimate(double value) noexcept;

// |value| rounded as an F field rounds it: decimal_digits, then round_to_kept
// keeping the digits down to the one worth 10^-position (position = d + k of
// the descriptor). A non-zero value that keeps no digit (exponent + position
// < 0, or 0 and rounded down) shows as zero: all '0' with exponent
// -position. The result is the same as those steps', but over the common
// range it comes from one exact fixed-point product.
DigitString fixed_digits(double value, long long position) noexcept;

// |value| rounded as an E field rounds it: decimal_digits, then round_to_kept
// keeping `kept` digits; likewise with a fixed-point shortcut.
DigitString exponent_digits(double value, long long kept) noexcept;

}  // namespace records
