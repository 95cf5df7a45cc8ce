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

// Every single is a double, and the rounding to 24 bits is done in
// integers, once: no double rounding.
float quotient_to_single(const Dyadic& numerator, const Dyadic& denominator) {
  return float(detail::rounded_quotient(numerator, denominator, {24, -126, 127}));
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
