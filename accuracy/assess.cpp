// SPDX-License-Identifier: MIT
#include "accuracy/assess.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "accuracy/elimination.h"
#include "accuracy/exact.h"
#include "solver/column_major.h"

namespace accuracy {
namespace {

using Kind = Assessment::Kind;

// An exact matrix, row by row.
struct Exact {
  int rows = 0;
  int columns = 0;
  std::vector<Dyadic> elements;
  const Dyadic& operator()(int i, int j) const { return elements[std::size_t(i * columns + j)]; }
};

// Element (i, j), counted from 0, of an array of the programs.
float element(const float* a, int leading, int i, int j) { return a[solver::ColumnMajor{leading}(i + 1, j + 1)]; }

bool all_finite(const float* a, int leading, int rows, int columns) {
  for (int j = 0; j < columns; ++j)
    for (int i = 0; i < rows; ++i)
      if (!std::isfinite(element(a, leading, i, j))) return false;
  return true;
}

Exact exact_matrix(const float* a, int leading, int rows, int columns) {
  Exact m{rows, columns, {}};
  m.elements.reserve(std::size_t(rows * columns));
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < columns; ++j) m.elements.push_back(exact(element(a, leading, i, j)));
  return m;
}

Dyadic max(const Dyadic& a, const Dyadic& b) { return compare(a, b) >= 0 ? a : b; }

// max_i sum_j |m(i, j)|.
Dyadic norm(const Exact& m) {
  Dyadic largest;
  for (int i = 0; i < m.rows; ++i) {
    Dyadic sum;
    for (int j = 0; j < m.columns; ++j) sum = sum + magnitude(m(i, j));
    largest = max(largest, sum);
  }
  return largest;
}

// max_i |m(i, l)|.
Dyadic column_norm(const Exact& m, int l) {
  Dyadic largest;
  for (int i = 0; i < m.rows; ++i) largest = max(largest, magnitude(m(i, l)));
  return largest;
}

const Dyadic one{1, 0};

// The stored system as integers: row i of [A | I | B] times 2^scale[i],
// the least power of two that makes row i of A and B whole, then eliminated.
struct Eliminated {
  int n;
  std::vector<Integer> elements;  // n rows of 2n + vectors columns
  std::vector<long> scale;
  Elimination elimination;
  const Integer& operator()(int i, int j) const {
    return elements[std::size_t(i) * (elements.size() / std::size_t(n)) + std::size_t(j)];
  }
};

std::vector<long> row_scales(const Exact& A, const Exact& B) {
  std::vector<long> scale(std::size_t(A.rows), 0);
  for (int i = 0; i < A.rows; ++i) {
    long least = 0;
    bool any = false;
    auto take = [&](const Dyadic& v) {
      if (is_zero(v)) return;
      least = any ? std::min(least, v.exponent) : v.exponent;
      any = true;
    };
    for (int j = 0; j < A.columns; ++j) take(A(i, j));
    for (int l = 0; l < B.columns; ++l) take(B(i, l));
    scale[std::size_t(i)] = -least;
  }
  return scale;
}

// v x 2^scale, whole by the choice of scale.
Integer whole(const Dyadic& v, long scale) {
  return is_zero(v) ? Integer(0) : Integer(v.mantissa << unsigned(v.exponent + scale));
}

Eliminated eliminate(const Exact& A, const Exact& B) {
  const int n = A.rows;
  const int columns = 2 * n + B.columns;
  std::vector<Integer> elements(std::size_t(n * columns));
  std::vector<long> scale = row_scales(A, B);
  IntegerRows m{elements, n, columns};
  for (int i = 0; i < n; ++i) {
    const long s = scale[std::size_t(i)];
    for (int j = 0; j < n; ++j) m(i, j) = whole(A(i, j), s);
    m(i, n + i) = 1;
    for (int l = 0; l < B.columns; ++l) m(i, 2 * n + l) = whole(B(i, l), s);
  }
  Elimination elimination(m);
  return {n, std::move(elements), std::move(scale), std::move(elimination)};
}

// With S A, S = diag(2^scale), and the elimination leaving d x (S A)^-1 [I | S b]:
// d A^-1 (i, j) = m(i, n + j) x 2^scale[j] and d x*(i) = m(i, 2n + l).
Dyadic scaled_inverse(const Eliminated& e, int i, int j) { return {e(i, e.n + j), e.scale[std::size_t(j)]}; }

// A quotient of two exact values, compared with others without rounding.
struct Ratio {
  Dyadic numerator;
  Dyadic denominator{1, 0};
  bool exceeds(const Ratio& other) const {
    return compare(numerator * other.denominator, other.numerator * denominator) > 0;
  }
  double rounded() const { return quotient(numerator, denominator); }
};

// The figures of constant vector l.
void vector_figures(const Exact& A, const Exact& B, const Exact& X, const Exact& x, const Eliminated& e, int l,
                    Assessment& out) {
  const int n = A.rows;
  auto residual = std::vector<Dyadic>(std::size_t(n));
  auto scale = std::vector<Dyadic>(std::size_t(n));  // (|A||x^| + |b|)_i
  Ratio backward;
  for (int i = 0; i < n; ++i) {
    Dyadic r = B(i, l);
    Dyadic s = magnitude(B(i, l));
    for (int j = 0; j < n; ++j) {
      const Dyadic product = A(i, j) * x(j, l);
      r = r - product;
      s = s + magnitude(product);
    }
    residual[std::size_t(i)] = magnitude(r);
    if (!is_zero(s)) {
      const Ratio candidate{residual[std::size_t(i)], s};
      if (candidate.exceeds(backward)) backward = candidate;
    }
    scale[std::size_t(i)] = std::move(s);
  }
  out.backward_error[std::size_t(l)] = backward.rounded();

  // (n + 1) u.
  const Dyadic factor{n + 1, -24};
  Dyadic bound;
  for (int i = 0; i < n; ++i) {
    Dyadic sum;
    for (int j = 0; j < n; ++j)
      sum = sum + magnitude(X(i, j)) * (residual[std::size_t(j)] + factor * scale[std::size_t(j)]);
    bound = max(bound, sum);
  }
  const Dyadic size = column_norm(x, l);
  out.error_bound[std::size_t(l)] = Ratio{bound, is_zero(size) ? one : size}.rounded();

  // ||x^ - x*|| / ||x*|| = max_i |d x^(i) - d x*(i)| / max_i |d x*(i)|.
  const Dyadic d{e.elimination.determinant(), 0};
  Dyadic difference;
  Dyadic exact_size;
  for (int i = 0; i < n; ++i) {
    const Dyadic y{e(i, 2 * n + l), 0};
    difference = max(difference, magnitude(x(i, l) * d - y));
    exact_size = max(exact_size, magnitude(y));
  }
  out.error[std::size_t(l)] = is_zero(exact_size) ? Ratio{size}.rounded() : Ratio{difference, exact_size}.rounded();
}

// ||X^ - A^-1|| / ||A^-1|| and ||A X^ - I||.
void inverse_figures(const Exact& A, const Exact& X, const Eliminated& e, Assessment& out) {
  const int n = A.rows;
  const Dyadic d{e.elimination.determinant(), 0};
  Dyadic difference;
  Dyadic size;
  Dyadic residual;
  for (int i = 0; i < n; ++i) {
    Dyadic difference_row;
    Dyadic size_row;
    Dyadic residual_row;
    for (int j = 0; j < n; ++j) {
      const Dyadic inverse = scaled_inverse(e, i, j);
      difference_row = difference_row + magnitude(X(i, j) * d - inverse);
      size_row = size_row + magnitude(inverse);
      Dyadic product = i == j ? Dyadic{-1, 0} : Dyadic{};
      for (int k = 0; k < n; ++k) product = product + A(i, k) * X(k, j);
      residual_row = residual_row + magnitude(product);
    }
    difference = max(difference, difference_row);
    size = max(size, size_row);
    residual = max(residual, residual_row);
  }
  out.error[0] = Ratio{difference, size}.rounded();
  out.residual = Ratio{residual}.rounded();
}

// ||A|| ||A^-1|| = ||A|| max_i sum_j |d A^-1(i, j)| / |d|; ill-conditioned
// when that reaches 1 / u = 2^24.
void condition(const Exact& A, const Eliminated& e, Assessment& out) {
  Dyadic largest;
  for (int i = 0; i < A.rows; ++i) {
    Dyadic sum;
    for (int j = 0; j < A.rows; ++j) sum = sum + magnitude(scaled_inverse(e, i, j));
    largest = max(largest, sum);
  }
  const Dyadic numerator = norm(A) * largest;
  const Integer d = abs(e.elimination.determinant());
  out.condition = quotient(numerator, {d, 0});
  out.ill_conditioned = compare(numerator, {d, 24}) >= 0;
}

}  // namespace

Assessment assess(const StoredSystem& s, bool singular) {
  Assessment out;
  const int n = s.order;
  const int m = s.vectors;
  if (!all_finite(s.A, s.leading, n, n) || !all_finite(s.B, s.leading, n, m) ||
      (!singular && (!all_finite(s.inverse, s.leading, n, n) || !all_finite(s.solutions, s.leading, n, m)))) {
    out.kind = Kind::not_finite;
    return out;
  }
  const Exact A = exact_matrix(s.A, s.leading, n, n);
  const Exact B = exact_matrix(s.B, s.leading, n, m);
  const Eliminated e = eliminate(A, B);
  if (e.elimination.rank() < n) {
    out.kind = Kind::exactly_singular;
    out.rank = e.elimination.rank();
    return out;
  }
  condition(A, e, out);
  if (singular) {
    out.kind = Kind::singular_in_single;
    return out;
  }
  const Exact X = exact_matrix(s.inverse, s.leading, n, n);
  const Exact x = exact_matrix(s.solutions, s.leading, n, m);
  out.from_inverse = Ratio{norm(A) * norm(X)}.rounded();
  for (int l = 0; l < m; ++l) vector_figures(A, B, X, x, e, l, out);
  if (m == 0) inverse_figures(A, X, e, out);
  return out;
}

double distance_from_ones(const float* solution, std::int32_t order) {
  Dyadic largest;
  for (std::int32_t i = 0; i < order; ++i) largest = max(largest, magnitude(exact(solution[i]) - one));
  return Ratio{largest}.rounded();
}

}  // namespace accuracy
