// SPDX-License-Identifier: MIT
#include "accuracy/exact_matrix.h"

#include <algorithm>

namespace accuracy {

Dyadic max(const Dyadic& a, const Dyadic& b) { return compare(a, b) >= 0 ? a : b; }

namespace {

// The least exponent of the elements m(i, j) that are not 0, over
// `count` elements from `first` with stride `step`; 0 when all are 0.
long least_exponent(const ExactMatrix& m, int first, int step, int count) {
  long least = 0;
  bool any = false;
  for (int k = 0; k < count; ++k) {
    const Dyadic& v = m.elements[std::size_t(first + k * step)];
    if (is_zero(v)) continue;
    least = any ? std::min(least, v.exponent) : v.exponent;
    any = true;
  }
  return least;
}

Integer scaled(const Dyadic& v, long exponent) {
  return is_zero(v) ? Integer(0) : Integer(v.mantissa << unsigned(v.exponent - exponent));
}

}  // namespace

// Row i of a as integers times 2^g_i, column j of b as integers times
// 2^f_j: then (a b)(i, j) = 2^(g_i + f_j) times a dot product of integers,
// with no alignment of exponents inside the sum.
ExactMatrix product(const ExactMatrix& a, const ExactMatrix& b) {
  const int n = a.columns;
  std::vector<long> g(std::size_t(a.rows));
  std::vector<long> f(std::size_t(b.columns));
  std::vector<Integer> left(std::size_t(a.rows * n));
  std::vector<Integer> right(std::size_t(n * b.columns));  // column by column
  for (int i = 0; i < a.rows; ++i) {
    g[std::size_t(i)] = least_exponent(a, i * n, 1, n);
    for (int k = 0; k < n; ++k) left[std::size_t(i * n + k)] = scaled(a(i, k), g[std::size_t(i)]);
  }
  for (int j = 0; j < b.columns; ++j) {
    f[std::size_t(j)] = least_exponent(b, j, b.columns, n);
    for (int k = 0; k < n; ++k) right[std::size_t(j * n + k)] = scaled(b(k, j), f[std::size_t(j)]);
  }
  ExactMatrix p(a.rows, b.columns);
  Integer sum;
  Integer term;
  for (int i = 0; i < a.rows; ++i)
    for (int j = 0; j < b.columns; ++j) {
      sum = 0;
      for (int k = 0; k < n; ++k) {
        const Integer& x = left[std::size_t(i * n + k)];
        const Integer& y = right[std::size_t(j * n + k)];
        if (x.is_zero() || y.is_zero()) continue;
        multiply(term, x, y);
        sum += term;
      }
      p(i, j) = {sum, g[std::size_t(i)] + f[std::size_t(j)]};
    }
  return p;
}

ExactMatrix magnitudes(const ExactMatrix& a) {
  ExactMatrix m = a;
  for (Dyadic& v : m.elements) v = magnitude(v);
  return m;
}

Dyadic norm(const ExactMatrix& m) {
  Dyadic largest;
  for (int i = 0; i < m.rows; ++i) {
    Dyadic sum;
    for (int j = 0; j < m.columns; ++j) sum = sum + magnitude(m(i, j));
    largest = max(largest, sum);
  }
  return largest;
}

Dyadic column_norm(const ExactMatrix& m, int l) {
  Dyadic largest;
  for (int i = 0; i < m.rows; ++i) largest = max(largest, magnitude(m(i, l)));
  return largest;
}

Dyadic distance_from_identity(const ExactMatrix& m) {
  Dyadic largest;
  for (int i = 0; i < m.rows; ++i) {
    Dyadic sum;
    for (int j = 0; j < m.columns; ++j) sum = sum + magnitude(i == j ? Dyadic{1, 0} - m(i, j) : m(i, j));
    largest = max(largest, sum);
  }
  return largest;
}

}  // namespace accuracy
