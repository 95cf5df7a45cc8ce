// SPDX-License-Identifier: MIT
#include "accuracy/assess.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "accuracy/elimination.h"
#include "accuracy/exact.h"
#include "accuracy/exact_matrix.h"
#include "accuracy/rounding.h"
#include "solver/column_major.h"

namespace accuracy {
namespace {

using Kind = Assessment::Kind;

// Element (i, j), counted from 0, of an array of the programs.
float element(const float* a, int leading, int i, int j) { return a[solver::ColumnMajor{leading}(i + 1, j + 1)]; }

bool all_finite(const float* a, int leading, int rows, int columns) {
  for (int j = 0; j < columns; ++j)
    for (int i = 0; i < rows; ++i)
      if (!std::isfinite(element(a, leading, i, j))) return false;
  return true;
}

ExactMatrix exact_matrix(const float* a, int leading, int rows, int columns) {
  ExactMatrix m(rows, columns);
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < columns; ++j) m(i, j) = exact(element(a, leading, i, j));
  return m;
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

std::vector<long> row_scales(const ExactMatrix& A, const ExactMatrix& B) {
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

Eliminated eliminate(const ExactMatrix& A, const ExactMatrix& B) {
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
ExactMatrix scaled_inverse(const Eliminated& e) {
  ExactMatrix Y(e.n, e.n);
  for (int i = 0; i < e.n; ++i)
    for (int j = 0; j < e.n; ++j) Y(i, j) = {e(i, e.n + j), e.scale[std::size_t(j)]};
  return Y;
}

ExactMatrix scaled_solutions(const Eliminated& e, int vectors) {
  ExactMatrix y(e.n, vectors);
  for (int i = 0; i < e.n; ++i)
    for (int l = 0; l < vectors; ++l) y(i, l) = {e(i, 2 * e.n + l), 0};
  return y;
}

// Whether a figure times u reaches 1: numerator >= 2^24 denominator.
bool reaches_one_over_u(const Ratio& r) {
  return compare(r.numerator, {r.denominator.mantissa, r.denominator.exponent + 24}) >= 0;
}

// How many decimal digits of `exact` (both values times the same d) the
// computed value holds: the largest k <= 8 with |computed - exact| 10^k <=
// |exact|, 0 where none; 8 or 0 for an exact 0, as the computed one is 0 or not.
std::int32_t correct_digits(const Dyadic& computed, const Dyadic& exact) {
  const Dyadic difference = magnitude(computed - exact);
  const Dyadic size = magnitude(exact);
  if (is_zero(size)) return is_zero(difference) ? 8 : 0;
  std::int32_t k = 0;
  Dyadic scaled = difference;
  while (k < 8) {
    scaled = scaled * Dyadic{10, 0};
    if (compare(scaled, size) > 0) break;
    ++k;
  }
  return k;
}

// Everything the figures are made of. X is empty when the computed inverse
// is not finite; E_norm = ||I - X^ A|| then unset.
struct Exacts {
  ExactMatrix A, B, X, x;
  ExactMatrix Y;  // d A^-1
  ExactMatrix y;  // d x*, column by column
  Dyadic d;
  Dyadic d_size;  // |d|
  std::optional<Dyadic> E_norm;
};

// The componentwise condition of vector l: with v = |A||d x*| + |d||b|,
// || |A^-1| (|A||x*| + |b|) || / ||x*|| = || |Y| v || / (|d| ||d x*||).
Figure componentwise_of_vector(const Exacts& s, int l, bool& ill_conditioned) {
  const int n = s.A.rows;
  const Dyadic size = column_norm(s.y, l);
  if (is_zero(size)) return std::nullopt;
  auto v = std::vector<Dyadic>(std::size_t(n));
  for (int i = 0; i < n; ++i) {
    Dyadic sum = s.d_size * magnitude(s.B(i, l));
    for (int j = 0; j < n; ++j) sum = sum + magnitude(s.A(i, j)) * magnitude(s.y(j, l));
    v[std::size_t(i)] = std::move(sum);
  }
  Dyadic largest;
  for (int i = 0; i < n; ++i) {
    Dyadic sum;
    for (int j = 0; j < n; ++j) sum = sum + magnitude(s.Y(i, j)) * v[std::size_t(j)];
    largest = max(largest, sum);
  }
  const Ratio r{largest, s.d_size * size};
  ill_conditioned = ill_conditioned || reaches_one_over_u(r);
  return r.rounded();
}

// For the inverse: || |A^-1||A||A^-1| || / ||A^-1|| = || |Y||A||Y| || / (|d| ||Y||).
Figure componentwise_of_inverse(const Exacts& s, bool& ill_conditioned) {
  const ExactMatrix Y = magnitudes(s.Y);
  const Ratio r{norm(product(Y, product(magnitudes(s.A), Y))), s.d_size * norm(Y)};
  ill_conditioned = ill_conditioned || reaches_one_over_u(r);
  return r.rounded();
}

// The figures of constant vector l.
void vector_figures(const Exacts& s, int l, Assessment& out) {
  const int n = s.A.rows;
  auto residual = std::vector<Dyadic>(std::size_t(n));  // b - A x^
  auto scale = std::vector<Dyadic>(std::size_t(n));     // (|A||x^| + |b|)_i
  Ratio backward;
  for (int i = 0; i < n; ++i) {
    Dyadic r = s.B(i, l);
    Dyadic sum = magnitude(s.B(i, l));
    for (int j = 0; j < n; ++j) {
      const Dyadic product = s.A(i, j) * s.x(j, l);
      r = r - product;
      sum = sum + magnitude(product);
    }
    if (!is_zero(sum)) {
      const Ratio candidate{magnitude(r), sum};
      if (candidate.exceeds(backward)) backward = candidate;
    }
    residual[std::size_t(i)] = std::move(r);
    scale[std::size_t(i)] = std::move(sum);
  }
  const auto k = std::size_t(l);
  out.backward_error[k] = backward.rounded();

  // ||x^ - x*|| = max_i |d x^(i) - d x*(i)| / |d|.
  const Dyadic size = column_norm(s.x, l);
  Dyadic difference;
  for (int i = 0; i < n; ++i) {
    const Dyadic computed = s.x(i, l) * s.d;
    difference = max(difference, magnitude(computed - s.y(i, l)));
    out.correct_digits[std::size_t(l * n + i)] = correct_digits(computed, s.y(i, l));
    out.correctly_rounded[std::size_t(l * n + i)] = quotient_to_single(s.y(i, l), s.d);
  }
  if (is_zero(size)) {
    if (is_zero(difference)) out.error[k] = 0.0;  // x^ = x* = 0; no bound without a size
    return;
  }
  out.error[k] = Ratio{difference, s.d_size * size}.rounded();
  if (s.X.rows == 0) return;

  // (n + 1) u.
  const Dyadic factor{n + 1, -24};
  Dyadic estimate;
  Dyadic product_norm;  // ||X^ r||
  for (int i = 0; i < n; ++i) {
    Dyadic sum;
    Dyadic product;
    for (int j = 0; j < n; ++j) {
      const Dyadic& r = residual[std::size_t(j)];
      sum = sum + magnitude(s.X(i, j)) * (magnitude(r) + factor * scale[std::size_t(j)]);
      product = product + s.X(i, j) * r;
    }
    estimate = max(estimate, sum);
    product_norm = max(product_norm, magnitude(product));
  }
  out.estimated_bound[k] = Ratio{estimate, size}.rounded();
  if (s.E_norm && compare(*s.E_norm, one) < 0)
    out.guaranteed_bound[k] = quotient_upward(product_norm, (one - *s.E_norm) * size);
}

// The inverse alone: ||X^ - A^-1|| / ||A^-1||, ||A X^ - I||, and the
// inverse value by value.
void inverse_figures(const Exacts& s, Assessment& out) {
  const int n = s.A.rows;
  Dyadic difference;
  Dyadic size;
  for (int i = 0; i < n; ++i) {
    Dyadic difference_row;
    Dyadic size_row;
    for (int j = 0; j < n; ++j) {
      const Dyadic computed = s.X(i, j) * s.d;
      difference_row = difference_row + magnitude(computed - s.Y(i, j));
      size_row = size_row + magnitude(s.Y(i, j));
      out.correct_digits[std::size_t(j * n + i)] = correct_digits(computed, s.Y(i, j));
      out.correctly_rounded[std::size_t(j * n + i)] = quotient_to_single(s.Y(i, j), s.d);
    }
    difference = max(difference, difference_row);
    size = max(size, size_row);
  }
  out.error[0] = Ratio{difference, size}.rounded();
  out.residual = Ratio{distance_from_identity(product(s.A, s.X))}.rounded();
}

// ||A|| ||A^-1|| = ||A|| ||Y|| / |d|.
double condition(const Exacts& s) { return quotient(norm(s.A) * norm(s.Y), s.d_size); }

}  // namespace

Assessment assess(const StoredSystem& system, bool singular) {
  Assessment out;
  const int n = system.order;
  const int m = system.vectors;
  const int leading = system.leading;
  // What the solver reports must be finite: the solutions, or the inverse
  // when it is all there is. An inverse that overflowed beside finite
  // solutions only takes away the figures made from it.
  const bool inverse_finite = !singular && all_finite(system.inverse, leading, n, n);
  if (!all_finite(system.A, leading, n, n) || !all_finite(system.B, leading, n, m) ||
      (!singular && (m == 0 ? !inverse_finite : !all_finite(system.solutions, leading, n, m)))) {
    out.kind = Kind::not_finite;
    return out;
  }
  Exacts s;
  s.A = exact_matrix(system.A, leading, n, n);
  s.B = exact_matrix(system.B, leading, n, m);
  const Eliminated e = eliminate(s.A, s.B);
  if (e.elimination.rank() < n) {
    out.kind = Kind::exactly_singular;
    out.rank = e.elimination.rank();
    return out;
  }
  s.Y = scaled_inverse(e);
  s.y = scaled_solutions(e, m);
  s.d = {e.elimination.determinant(), 0};
  s.d_size = magnitude(s.d);
  out.condition = condition(s);
  if (m == 0) out.componentwise[0] = componentwise_of_inverse(s, out.ill_conditioned);
  for (int l = 0; l < m; ++l) out.componentwise[std::size_t(l)] = componentwise_of_vector(s, l, out.ill_conditioned);
  if (singular) {
    out.kind = Kind::singular_in_single;
    return out;
  }

  const int values = m == 0 ? n : m;
  out.correct_digits.assign(std::size_t(n * values), 0);
  out.correctly_rounded.assign(std::size_t(n * values), 0.0f);
  if (inverse_finite) {
    s.X = exact_matrix(system.inverse, leading, n, n);
    out.from_inverse = Ratio{norm(s.A) * norm(s.X)}.rounded();
    s.E_norm = distance_from_identity(product(s.X, s.A));
  }
  if (m == 0) {
    inverse_figures(s, out);
    return out;
  }
  s.x = exact_matrix(system.solutions, leading, n, m);
  for (int l = 0; l < m; ++l) vector_figures(s, l, out);
  return out;
}

double distance_from_ones(const float* solution, std::int32_t order) {
  Dyadic largest;
  for (std::int32_t i = 0; i < order; ++i) largest = max(largest, magnitude(exact(solution[i]) - one));
  return Ratio{largest}.rounded();
}

}  // namespace accuracy
