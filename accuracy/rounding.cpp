// SPDX-License-Identifier: MIT
#include "accuracy/rounding.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <tuple>
#include <utility>

namespace accuracy {
namespace {

Integer power_of_ten(int k) {
  Integer p = 1;
  for (int i = 0; i < k; ++i) p *= 10;
  return p;
}

Integer shifted(const Integer& a, long shift) { return shift == 0 ? a : Integer(a << unsigned(shift)); }

}  // namespace

Dyadic exact_double(double value) {
  if (value == 0.0) return {};
  int e = 0;
  // frexp and the scaling by 2^53 are exact: a double has 53 significant bits.
  const auto m = std::int64_t(std::ldexp(std::frexp(value, &e), 53));
  return {Integer(m), long(e) - 53};
}

// As quotient(): the integer part of the quotient with at least 26
// significant bits and a sticky bit for the rest, rounded in integers to the
// bits a single has at that magnitude (24, fewer below 2^-126).
float quotient_to_single(const Dyadic& numerator, const Dyadic& denominator) {
  if (is_zero(numerator)) return 0.0f;
  const bool negative = numerator.mantissa.sign() != denominator.mantissa.sign();
  Integer a = abs(numerator.mantissa);
  Integer b = abs(denominator.mantissa);
  long e = numerator.exponent - denominator.exponent;
  const long s = 26 + long(msb(b)) - long(msb(a));
  if (s > 0) a <<= unsigned(s);
  else b <<= unsigned(-s);
  e -= s;
  Integer q;
  Integer r;
  divide_qr(a, b, q, r);
  // value = (q + r / b) x 2^e, 2^25 <= q < 2^27.
  const float infinity = std::numeric_limits<float>::infinity();
  const long bits = long(msb(q)) + 1;
  const long top = bits - 1 + e;
  if (top > 127) return negative ? -infinity : infinity;
  const long keep = top >= -126 ? 24 : 24 - (-126 - top);
  const long drop = bits - keep;  // >= 2
  if (drop > bits) return negative ? -0.0f : 0.0f;
  Integer kept = q >> unsigned(drop);
  const bool round = bit_test(q, unsigned(drop - 1));
  const bool rest = !r.is_zero() || lsb(q) < unsigned(drop - 1);
  if (round && (rest || bit_test(kept, 0))) ++kept;
  // kept <= 2^24 and the exponent is in range unless the carry went past
  // the largest single, which ldexpf turns into the infinity it should be.
  const float magnitude = std::ldexp(float(kept.convert_to<std::uint32_t>()), int(e + drop));
  return negative ? -magnitude : magnitude;
}

double quotient_upward(const Dyadic& numerator, const Dyadic& denominator) {
  const double nearest = quotient(numerator, denominator);
  if (!std::isfinite(nearest)) return nearest;
  if (compare(exact_double(nearest) * denominator, numerator) >= 0) return nearest;
  return std::nextafter(nearest, std::numeric_limits<double>::infinity());
}

double upward_in_digits(double value, int significant) {
  if (value == 0.0) return 0.0;
  const Dyadic v = exact_double(value);
  // The decimal exponent k with 10^(significant - 1) <= value / 10^k <
  // 10^significant, from the logarithm and then made sure exactly.
  int k = int(std::floor(std::log10(value))) - (significant - 1);
  const Integer low = power_of_ten(significant - 1);
  auto scaled = [&](int k_) {
    // value / 10^k as numerator and denominator.
    Integer n = shifted(v.mantissa, v.exponent > 0 ? v.exponent : 0) * power_of_ten(k_ < 0 ? -k_ : 0);
    Integer d = shifted(Integer(1), v.exponent < 0 ? -v.exponent : 0) * power_of_ten(k_ > 0 ? k_ : 0);
    return std::pair{n, d};
  };
  auto [n, d] = scaled(k);
  while (n < low * d) std::tie(n, d) = scaled(--k);
  while (n >= low * 10 * d) std::tie(n, d) = scaled(++k);
  const Integer digits = (n + d - 1) / d;  // the ceiling
  const Integer ten_k = power_of_ten(k < 0 ? -k : k);
  return k >= 0 ? quotient({digits * ten_k, 0}, {1, 0}) : quotient({digits, 0}, {ten_k, 0});
}

}  // namespace accuracy
