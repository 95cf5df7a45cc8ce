// SPDX-License-Identifier: MIT
#include "accuracy/exact.h"

#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>

namespace accuracy {
namespace {

// a x 2^shift, shift >= 0.
Integer shifted(const Integer& a, long shift) { return shift == 0 ? a : Integer(a << unsigned(shift)); }

}  // namespace

Dyadic exact(float value) {
  if (value == 0.0f) return {};
  int e = 0;
  // frexp and the scaling by 2^24 are exact: a float has 24 significant bits.
  // The mantissa is made odd, so that whole numbers stay small integers.
  std::int32_t m = std::int32_t(std::ldexp(std::frexp(value, &e), 24));
  const int zeros = std::countr_zero(std::uint32_t(m));
  return {Integer(m / (std::int32_t(1) << zeros)), long(e) - 24 + zeros};
}

Dyadic operator+(const Dyadic& a, const Dyadic& b) {
  if (is_zero(a)) return b;
  if (is_zero(b)) return a;
  if (a.exponent <= b.exponent) return {a.mantissa + shifted(b.mantissa, b.exponent - a.exponent), a.exponent};
  return {shifted(a.mantissa, a.exponent - b.exponent) + b.mantissa, b.exponent};
}

Dyadic operator-(const Dyadic& a, const Dyadic& b) { return a + Dyadic{-b.mantissa, b.exponent}; }

Dyadic operator*(const Dyadic& a, const Dyadic& b) {
  if (is_zero(a) || is_zero(b)) return {};
  return {a.mantissa * b.mantissa, a.exponent + b.exponent};
}

Dyadic magnitude(const Dyadic& a) { return {abs(a.mantissa), a.exponent}; }

bool is_zero(const Dyadic& a) { return a.mantissa.is_zero(); }

int compare(const Dyadic& a, const Dyadic& b) { return (a - b).mantissa.sign(); }

// The quotient's integer part is taken with at least 55 significant bits and
// a sticky bit for the remainder, then rounded in integers to the bits the
// double has at that magnitude (53, fewer below 2^-1022), so that the final
// ldexp is exact and no second rounding happens anywhere.
double quotient(const Dyadic& numerator, const Dyadic& denominator) {
  if (is_zero(numerator)) return 0.0;
  const bool negative = numerator.mantissa.sign() != denominator.mantissa.sign();
  Integer a = abs(numerator.mantissa);
  Integer b = abs(denominator.mantissa);
  long e = numerator.exponent - denominator.exponent;

  const long s = 55 + long(msb(b)) - long(msb(a));
  if (s > 0) a <<= unsigned(s);
  else b <<= unsigned(-s);
  e -= s;
  Integer q;
  Integer r;
  divide_qr(a, b, q, r);
  // value = (q + r / b) x 2^e, 2^54 <= q < 2^56.
  const long bits = long(msb(q)) + 1;
  const long top = bits - 1 + e;  // exponent of the leading bit
  if (top > 1023) return negative ? -HUGE_VAL : HUGE_VAL;
  const long keep = top >= -1022 ? 53 : 53 - (-1022 - top);
  const long drop = bits - keep;                  // >= 2
  if (drop > bits) return negative ? -0.0 : 0.0;  // below half the least subnormal

  Integer kept = q >> unsigned(drop);
  const bool round = bit_test(q, unsigned(drop - 1));
  const bool rest = !r.is_zero() || lsb(q) < unsigned(drop - 1);
  if (round && (rest || bit_test(kept, 0))) ++kept;
  const double magnitude_ = std::ldexp(double(kept.convert_to<std::uint64_t>()), int(e + drop));
  return negative ? -magnitude_ : magnitude_;
}

}  // namespace accuracy
