#include "accuracy/hilbert.h"

namespace accuracy {
namespace {

// The binomial coefficient C(n, k), 0 <= k <= n.
Integer binomial(std::int32_t n, std::int32_t k) {
  Integer c = 1;
  for (std::int32_t i = 1; i <= k; ++i) c = c * (n - k + i) / i;  // exact at every step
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
  Integer largest = 0;
  for (std::int32_t i = 1; i <= n; ++i) {
    Integer row = 0;
    for (std::int32_t j = 1; j <= n; ++j) {
      const Integer c = binomial(i + j - 2, i - 1);
      row += (i + j - 1) * binomial(n + i - 1, n - j) * binomial(n + j - 1, n - i) * c * c;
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
