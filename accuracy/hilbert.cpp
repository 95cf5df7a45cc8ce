// SPDX-License-Identifier: MIT
#include "accuracy/hilbert.h"

#include <vector>

namespace accuracy {
namespace {

// Pascal's triangle up to row `rows`: C(n, k) at n * (rows + 1) + k. Up to
// row 66 every entry fits 64 bits (C(66, 33) < 2^63), which is what the
// orders up to 33 need; beyond, big integers.
template <class Whole>
std::vector<Whole> binomials(std::int32_t rows) {
  const std::size_t width = std::size_t(rows) + 1;
  std::vector<Whole> c(width * width);
  for (std::int32_t n = 0; n <= rows; ++n) {
    c[std::size_t(n) * width] = 1;
    for (std::int32_t k = 1; k <= n; ++k)
      c[std::size_t(n) * width + std::size_t(k)] =
          c[std::size_t(n - 1) * width + std::size_t(k - 1)] + c[std::size_t(n - 1) * width + std::size_t(k)];
  }
  return c;
}

// The largest absolute row sum of H^-1, whose elements are
// (-1)^(i+j) (i + j - 1) C(n + i - 1, n - j) C(n + j - 1, n - i) C(i + j - 2, i - 1)^2.
template <class Whole>
Integer largest_row_sum(std::int32_t n) {
  const std::int32_t rows = 2 * n;
  const std::vector<Whole> c = binomials<Whole>(rows);
  auto C = [&](std::int32_t a, std::int32_t b) -> const Whole& {
    return c[std::size_t(a) * std::size_t(rows + 1) + std::size_t(b)];
  };
  Integer largest = 0;
  Integer term;
  Integer row;
  for (std::int32_t i = 1; i <= n; ++i) {
    row = 0;
    for (std::int32_t j = 1; j <= n; ++j) {
      const Whole& middle = C(i + j - 2, i - 1);
      boost::multiprecision::multiply(term, Integer(C(n + i - 1, n - j)), Integer(C(n + j - 1, n - i)));
      term *= middle;
      term *= middle;
      term *= i + j - 1;
      row += term;
    }
    if (row > largest) largest = row;
  }
  return largest;
}

}  // namespace

// ||H|| is the sum of its first row, 1 + 1/2 + ... + 1/n; ||H^-1|| the
// largest absolute row sum of its integer inverse.
Fraction hilbert_condition(std::int32_t n) {
  Integer sum_numerator = 0;
  Integer sum_denominator = 1;
  for (std::int32_t j = 1; j <= n; ++j) {
    sum_numerator = sum_numerator * j + sum_denominator;
    sum_denominator *= j;
  }
  const Integer largest = n <= 33 ? largest_row_sum<std::uint64_t>(n) : largest_row_sum<Integer>(n);
  Integer numerator = sum_numerator * largest;
  const Integer divisor = gcd(numerator, sum_denominator);
  return {numerator / divisor, sum_denominator / divisor};
}

double hilbert_condition_rounded(std::int32_t n) {
  const Fraction f = hilbert_condition(n);
  return quotient({f.numerator, 0}, {f.denominator, 0});
}

}  // namespace accuracy
