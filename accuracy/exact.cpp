// SPDX-License-Identifier: MIT
#include "accuracy/exact.h"

#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>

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

namespace {

// a + sign b: the operand with the larger exponent is copied once, shifted
// and added to in place.
Dyadic add(const Dyadic& a, const Dyadic& b, bool subtract) {
  if (is_zero(b)) return a;
  if (is_zero(a)) return subtract ? Dyadic{-b.mantissa, b.exponent} : b;
  if (a.exponent <= b.exponent) {
    Dyadic sum{b.mantissa, a.exponent};
    if (subtract) sum.mantissa.backend().negate();
    sum.mantissa <<= unsigned(b.exponent - a.exponent);
    sum.mantissa += a.mantissa;
    return sum;
  }
  Dyadic sum{a.mantissa, b.exponent};
  sum.mantissa <<= unsigned(a.exponent - b.exponent);
  if (subtract) sum.mantissa -= b.mantissa;
  else sum.mantissa += b.mantissa;
  return sum;
}

}  // namespace

Dyadic operator+(const Dyadic& a, const Dyadic& b) { return add(a, b, false); }

Dyadic operator-(const Dyadic& a, const Dyadic& b) { return add(a, b, true); }

Dyadic operator*(const Dyadic& a, const Dyadic& b) {
  if (is_zero(a) || is_zero(b)) return {};
  return {a.mantissa * b.mantissa, a.exponent + b.exponent};
}

Dyadic magnitude(const Dyadic& a) { return {abs(a.mantissa), a.exponent}; }

bool is_zero(const Dyadic& a) { return a.mantissa.is_zero(); }

Dyadic max(const Dyadic& a, const Dyadic& b) { return compare(a, b) >= 0 ? a : b; }

namespace {

// The exponent of the leading bit of |a|, a != 0, read from its limbs.
long leading_bit(const Dyadic& a) {
  using Limb = boost::multiprecision::limb_type;
  const auto& b = a.mantissa.backend();
  const long width = std::numeric_limits<Limb>::digits - std::countl_zero(b.limbs()[b.size() - 1]);
  return long(b.size() - 1) * std::numeric_limits<Limb>::digits + width - 1 + a.exponent;
}

}  // namespace

// By the signs, then by the leading bits; values of one sign whose leading
// bits coincide are compared whole.
int compare(const Dyadic& a, const Dyadic& b) {
  const int sa = a.mantissa.sign(), sb = b.mantissa.sign();
  if (sa != sb) return sa < sb ? -1 : 1;
  if (sa == 0) return 0;
  const long ta = leading_bit(a), tb = leading_bit(b);
  if (ta != tb) return (ta < tb) == (sa > 0) ? -1 : 1;
  const int order = a.exponent >= b.exponent ? shifted(a.mantissa, a.exponent - b.exponent).compare(b.mantissa)
                                             : a.mantissa.compare(shifted(b.mantissa, b.exponent - a.exponent));
  return order < 0 ? -1 : order > 0 ? 1 : 0;
}

// The quotient's integer part is taken with at least `bits` + 2 significant
// bits and a sticky bit for the remainder, then rounded in integers to the
// bits the format has at that magnitude (`bits`, fewer below 2^least), so
// that the final ldexp is exact and no second rounding happens anywhere.
double detail::rounded_quotient(const Dyadic& numerator, const Dyadic& denominator, const BinaryFormat& format) {
  if (is_zero(numerator)) return 0.0;
  const bool negative = numerator.mantissa.sign() != denominator.mantissa.sign();
  Integer a = abs(numerator.mantissa);
  Integer b = abs(denominator.mantissa);
  long e = numerator.exponent - denominator.exponent;

  const long s = format.bits + 2 + long(msb(b)) - long(msb(a));
  if (s > 0) a <<= unsigned(s);
  else b <<= unsigned(-s);
  e -= s;
  Integer q;
  Integer r;
  divide_qr(a, b, q, r);
  // value = (q + r / b) x 2^e, 2^(bits + 1) <= q < 2^(bits + 3).
  const long digits = long(msb(q)) + 1;
  const long top = digits - 1 + e;  // exponent of the leading bit
  if (top > format.largest) return negative ? -HUGE_VAL : HUGE_VAL;
  const long keep = top >= format.least ? format.bits : format.bits - (format.least - top);
  const long drop = digits - keep;                  // >= 2
  if (drop > digits) return negative ? -0.0 : 0.0;  // below half the least subnormal

  Integer kept = q >> unsigned(drop);
  const bool round = bit_test(q, unsigned(drop - 1));
  const bool rest = !r.is_zero() || lsb(q) < unsigned(drop - 1);
  if (round && (rest || bit_test(kept, 0))) ++kept;
  const double magnitude_ = std::ldexp(double(kept.convert_to<std::uint64_t>()), int(e + drop));
  return negative ? -magnitude_ : magnitude_;
}

double quotient(const Dyadic& numerator, const Dyadic& denominator) {
  return detail::rounded_quotient(numerator, denominator, {53, -1022, 1023});
}

}  // namespace accuracy
