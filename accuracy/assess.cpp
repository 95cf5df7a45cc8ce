// SPDX-License-Identifier: MIT
#include "accuracy/assess.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "accuracy/elimination.h"
#include "accuracy/exact.h"
#include "accuracy/products.h"
#include "accuracy/rationals.h"
#include "accuracy/rounding.h"

namespace accuracy {
namespace {

using Kind = Assessment::Kind;

// 1, made where it is needed: a Dyadic at namespace scope would be built
// before main and destroyed at exit in every run, --accuracy or not.
Dyadic one() { return Dyadic{1, 0}; }

bool all_finite(FloatMatrix m) {
  for (int j = 0; j < m.columns; ++j)
    for (int i = 0; i < m.rows; ++i)
      if (!std::isfinite(m(i, j))) return false;
  return true;
}

// The largest of values that are not negative; 0 for none.
Dyadic largest(std::span<const Dyadic> values) {
  const Dyadic* top = nullptr;
  for (const Dyadic& v : values)
    if (top == nullptr || compare(v, *top) > 0) top = &v;
  return top == nullptr ? Dyadic{} : *top;
}

// The stored system as integers (scaled_system()), eliminated.
struct Eliminated : ScaledSystem {
  int rank = 0;
  Integer determinant;
};

Eliminated eliminate(FloatMatrix A, FloatMatrix B) {
  Eliminated e;
  static_cast<ScaledSystem&>(e) = scaled_system(A, B);
  // Every figure is a quotient of the results by d: any common factor does.
  const Elimination elimination(e.rows(), Denominator::any);
  e.rank = elimination.rank();
  e.determinant = elimination.determinant();
  return e;
}

// Whether numerator / denominator times u reaches 1: numerator >= 2^24 denominator.
bool reaches_one_over_u(const Dyadic& numerator, const Dyadic& denominator) {
  return compare(numerator, {denominator.mantissa, denominator.exponent + 24}) >= 0;
}

// How many decimal digits of `exact` (both values times the same d) the
// computed value holds: the largest k <= 8 with |computed - exact| 10^k <=
// |exact|, 0 where none; 8 or 0 for an exact 0, as the computed one is 0 or not.
std::int32_t correct_digits(const Dyadic& difference, const Dyadic& exact) {
  const Dyadic size = magnitude(exact);
  if (is_zero(size)) return is_zero(difference) ? 8 : 0;
  std::int32_t k = 0;
  Dyadic scaled = difference;
  while (k < 8) {
    scaled.mantissa *= 10;
    if (compare(scaled, size) > 0) break;
    ++k;
  }
  return k;
}

// What the figures are made of: the stored system and what the solver
// left, the elimination, and |d|. E_norm = ||I - X^ A|| is unset when the
// computed inverse is not finite.
struct Exacts {
  FloatMatrix A{}, B{}, X{}, x{};  // X has no rows when it is not finite
  Eliminated e;
  Dyadic d;
  Dyadic d_size;
  std::vector<Dyadic> inverse_row_sums;  // |d| times the row sums of |A^-1|, with no constant vector
  Dyadic inverse_norm;                   // |d| ||A^-1||
  std::optional<Dyadic> E_norm;
  int n() const { return A.rows; }
  // d x*, every constant vector.
  DyadicMatrix y() const {
    DyadicMatrix y{n(), B.columns, {}};
    y.elements.reserve(std::size_t(n()) * std::size_t(B.columns));
    for (int i = 0; i < n(); ++i)
      for (int l = 0; l < B.columns; ++l)
        y.elements.push_back({e.elements[std::size_t(i * e.columns + 2 * n() + l)], 0});
    return y;
  }
};

// The componentwise condition of every vector: with y = d x* and
// w = |A||y| + |d||b| = |d| (|A||x*| + |b|), c = |d| |A^-1| w comes from
// the eliminated rows, and || |A^-1| (|A||x*| + |b|) || / ||x*|| =
// max c / (|d| max |y|).
void componentwise_of_vectors(Exacts& s, const DyadicMatrix& y, Assessment& out) {
  const int n = s.n();
  DyadicMatrix w = exact_product(s.A, y, true);
  for (int i = 0; i < n; ++i)
    for (int l = 0; l < y.columns; ++l) {
      Dyadic& v = w.elements[std::size_t(i * y.columns + l)];
      v = v + s.d_size * magnitude(exact(s.B(i, l)));
    }
  auto column = std::vector<Dyadic>(std::size_t(n));
  for (int l = 0; l < y.columns; ++l) {
    Dyadic size;
    for (int i = 0; i < n; ++i) {
      size = max(size, magnitude(y(i, l)));
      column[std::size_t(i)] = w(i, l);
    }
    if (is_zero(size)) continue;
    const Dyadic numerator = largest_magnitude_product(s.e.rows(), n, s.e.scale, column);
    const Dyadic denominator = s.d_size * size;
    out.ill_conditioned = out.ill_conditioned || reaches_one_over_u(numerator, denominator);
    out.componentwise[std::size_t(l)] = quotient(numerator, denominator);
  }
}

// For the inverse: with Y = d A^-1 and t = |Y| 1 its row sums,
// || |A^-1||A||A^-1| || / ||A^-1|| = max |Y| |A| t / (|d| max t), every
// term being a magnitude.
void componentwise_of_inverse(Exacts& s, Assessment& out) {
  const int n = s.n();
  const DyadicMatrix t{n, 1, s.inverse_row_sums};
  const DyadicMatrix w = exact_product(s.A, t, true);
  const Dyadic numerator = largest_magnitude_product(s.e.rows(), n, s.e.scale, w.elements);
  const Dyadic denominator = s.d_size * s.inverse_norm;
  out.ill_conditioned = out.ill_conditioned || reaches_one_over_u(numerator, denominator);
  out.componentwise[0] = quotient(numerator, denominator);
}

// The figures of every constant vector, y = d x*.
void vector_figures(const Exacts& s, const DyadicMatrix& y, Assessment& out) {
  const int n = s.n(), m = s.B.columns;
  const DyadicMatrix r = exact_residual(s.B, s.A, s.x);           // b - A x^
  const DyadicMatrix scale = exact_magnitude_sum(s.B, s.A, s.x);  // |b| + |A||x^|
  const bool bounds = s.X.rows != 0;
  DyadicMatrix Xr, estimate;
  if (bounds) {
    Xr = exact_product(s.X, r);
    // |r| + (n + 1) u (|b| + |A||x^|).
    DyadicMatrix v{n, m, {}};
    v.elements.reserve(r.elements.size());
    const Dyadic factor{n + 1, -24};
    for (std::size_t k = 0; k < r.elements.size(); ++k)
      v.elements.push_back(magnitude(r.elements[k]) + factor * scale.elements[k]);
    estimate = exact_product(s.X, v, true);
  }
  for (int l = 0; l < m; ++l) {
    const auto k = std::size_t(l);
    Dyadic backward;
    Dyadic backward_scale = one();
    Dyadic size;        // ||x^||
    Dyadic difference;  // |d| ||x^ - x*||
    Dyadic product_norm, estimate_norm;
    for (int i = 0; i < n; ++i) {
      const Dyadic& t = scale(i, l);
      if (!is_zero(t) && compare_quotients(magnitude(r(i, l)), t, backward, backward_scale) > 0) {
        backward = magnitude(r(i, l));
        backward_scale = t;
      }
      const Dyadic computed = exact(s.x(i, l));
      size = max(size, magnitude(computed));
      const Dyadic gap = magnitude(computed * s.d - y(i, l));
      out.correct_digits[std::size_t(l * n + i)] = correct_digits(gap, y(i, l));
      out.correctly_rounded[std::size_t(l * n + i)] = quotient_to_single(y(i, l), s.d);
      difference = max(difference, gap);
      if (bounds) {
        product_norm = max(product_norm, magnitude(Xr(i, l)));
        estimate_norm = max(estimate_norm, estimate(i, l));
      }
    }
    out.backward_error[k] = quotient(backward, backward_scale);
    if (is_zero(size)) {
      if (is_zero(difference)) out.error[k] = 0.0;  // x^ = x* = 0; no bound without a size
      continue;
    }
    out.error[k] = quotient(difference, s.d_size * size);
    if (!bounds) continue;
    out.estimated_bound[k] = quotient(estimate_norm, size);
    if (compare(*s.E_norm, one()) < 0)
      out.guaranteed_bound[k] = quotient_upward(product_norm, (one() - *s.E_norm) * size);
  }
}

// The inverse alone: ||X^ - A^-1|| / ||A^-1||, ||A X^ - I||, and the
// inverse value by value.
void inverse_figures(Exacts& s, Assessment& out) {
  const int n = s.n();
  const IntegerRows rows = s.e.rows();
  DyadicMatrix gaps{n, n, {}};  // |d| |X^ - A^-1|
  gaps.elements.reserve(std::size_t(n) * std::size_t(n));
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      const Dyadic Y{rows(i, n + j), s.e.scale[std::size_t(j)]};
      gaps.elements.push_back(magnitude(exact(s.X(i, j)) * s.d - Y));
      out.correct_digits[std::size_t(j * n + i)] = correct_digits(gaps.elements.back(), Y);
      out.correctly_rounded[std::size_t(j * n + i)] = quotient_to_single(Y, s.d);
    }
  out.error[0] = quotient(largest(magnitude_row_sums(gaps)), s.inverse_norm);
  out.residual = quotient(largest(identity_minus_product_row_sums(s.A, s.X)), one());
}

}  // namespace

// The exact figures of an order-32 system take about a megabyte of heap in
// blocks of up to a few hundred kilobytes, all freed by the end of the
// assessment. glibc maps each block above its threshold (128 KB, raised
// only as such blocks are freed) on its own and unmaps it when freed, and
// returns a freed top of the heap to the system, so that every assessment
// of a run (VELM5 makes 31) faulted the same pages in afresh: a third of
// the time of a random order-32 system. Blocks up to 32 MB now come from
// the heap, which keeps up to 64 MB freed for the next assessment.
void keep_freed_heap_for_reuse() {
#if defined(__GLIBC__)
  static const bool kept = mallopt(M_MMAP_THRESHOLD, 32 << 20) == 1 && mallopt(M_TRIM_THRESHOLD, 64 << 20) == 1;
  (void)kept;
#endif
}

Assessment assess(const StoredSystem& system, bool singular) {
  keep_freed_heap_for_reuse();
  Assessment out;
  const int n = system.order;
  const int m = system.vectors;
  const int leading = system.leading;
  Exacts s;
  s.A = {system.A, leading, n, n};
  s.B = {system.B, leading, n, m};
  // What the solver reports must be finite: the solutions, or the inverse
  // when it is all there is. An inverse that overflowed beside finite
  // solutions only takes away the figures made from it.
  const FloatMatrix X{system.inverse, leading, n, n};
  const bool inverse_finite = !singular && all_finite(X);
  if (!all_finite(s.A) || !all_finite(s.B) ||
      (!singular && (m == 0 ? !inverse_finite : !all_finite({system.solutions, leading, n, m})))) {
    out.kind = Kind::not_finite;
    return out;
  }
  s.e = eliminate(s.A, s.B);
  if (s.e.rank < n) {
    out.kind = Kind::exactly_singular;
    out.rank = s.e.rank;
    return out;
  }
  s.d = {s.e.determinant, 0};
  s.d_size = magnitude(s.d);
  const std::vector<Dyadic> ones(std::size_t(n), one());
  // The inverse alone needs every row sum of |d A^-1|, the rest only the largest.
  if (m == 0) {
    s.inverse_row_sums = magnitude_product(s.e.rows(), n, s.e.scale, ones);
    s.inverse_norm = largest(s.inverse_row_sums);
  } else {
    s.inverse_norm = largest_magnitude_product(s.e.rows(), n, s.e.scale, ones);
  }
  const Dyadic A_norm = largest(magnitude_row_sums(s.A));
  // ||A|| ||A^-1|| = ||A|| ||d A^-1|| / |d|.
  out.condition = quotient(A_norm * s.inverse_norm, s.d_size);
  const DyadicMatrix y = s.y();
  if (m == 0) componentwise_of_inverse(s, out);
  componentwise_of_vectors(s, y, out);
  if (singular) {
    out.kind = Kind::singular_in_single;
    return out;
  }

  const int values = m == 0 ? n : m;
  out.correct_digits.assign(std::size_t(n * values), 0);
  out.correctly_rounded.assign(std::size_t(n * values), 0.0f);
  if (inverse_finite) {
    s.X = X;
    out.from_inverse = quotient(A_norm * largest(magnitude_row_sums(s.X)), one());
    s.E_norm = largest(identity_minus_product_row_sums(s.X, s.A));
  }
  if (m == 0) {
    inverse_figures(s, out);
    return out;
  }
  s.x = {system.solutions, leading, n, m};
  vector_figures(s, y, out);
  return out;
}

double distance_from_ones(const float* solution, std::int32_t order) {
  Dyadic top;
  for (std::int32_t i = 0; i < order; ++i) top = max(top, magnitude(exact(solution[i]) - one()));
  return quotient(top, one());
}

}  // namespace accuracy
