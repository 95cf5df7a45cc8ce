// SPDX-License-Identifier: MIT
#include "accuracy/hilbert.h"

#include <vector>

namespace accuracy {
namespace {

// Pascal's triangle up to row `rows`: C(n, k) at n * (rows + 1) + k.
std::vector<Integer> binomials(std::int32_t rows) {
  const std::size_t width = std::size_t(rows) + 1;
  std::vector<Integer> c(width * width);
  for (std::int32_t n = 0; n <= rows; ++n) {
    c[std::size_t(n) * width] = 1;
    for (std::int32_t k = 1; k <= n; ++k)
      c[std::size_t(n) * width + std::size_t(k)] =
          c[std::size_t(n - 1) * width + std::size_t(k - 1)] + c[std::size_t(n - 1) * width + std::size_t(k)];
  }
  return c;
}

}  // namespace

// ||H|| is the sum of its first row, 1 + 1/2 + ... + 1/n. The inverse has
// the integer elements (-1)^(i+j) (i + j - 1) C(n + i - 1, n - j)
// C(n + j - 1, n - i) C(i + j - 2, i - 1)^2, and its largest absolute row
// sum gives ||H^-1||.
Fraction hilbert_condition(std::int32_t n) {
  Integer sum_numerator = 0;
  Integer sum_denominator = 1;
  for (std::int32_t j = 1; j <= n; ++j) {
    sum_numerator = sum_numerator * j + sum_denominator;
    sum_denominator *= j;
  }
  const std::int32_t rows = 2 * n;
  const std::vector<Integer> c = binomials(rows);
  auto C = [&](std::int32_t a, std::int32_t b) -> const Integer& {
    return c[std::size_t(a) * std::size_t(rows + 1) + std::size_t(b)];
  };
  Integer largest = 0;
  for (std::int32_t i = 1; i <= n; ++i) {
    Integer row = 0;
    for (std::int32_t j = 1; j <= n; ++j) {
      const Integer& middle = C(i + j - 2, i - 1);
      row += (i + j - 1) * C(n + i - 1, n - j) * C(n + j - 1, n - i) * middle * middle;
    }
    if (row > largest) largest = row;
  }
  Integer numerator = sum_numerator * largest;
  const Integer divisor = gcd(numerator, sum_denominator);
  return {numerator / divisor, sum_denominator / divisor};
}

double hilbert_condition_rounded(std::int32_t n) {
  const Fraction f = hilbert_condition(n);
  return quotient({f.numerator, 0}, {f.denominator, 0});
}

}  // namespace accuracy
