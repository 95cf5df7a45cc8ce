// SPDX-License-Identifier: MIT
// The figures of assess() against a plain rational computation of their
// definitions, on random systems solved by the real solver: Gauss-Jordan
// on fractions for A^-1 and x*, every norm and product spelled out.
#include <gtest/gtest.h>

#include <boost/multiprecision/cpp_int.hpp>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "accuracy/assess.h"
#include "accuracy/rounding.h"
#include "solver/gaussj.h"

namespace accuracy {
namespace {

using Rational = boost::multiprecision::cpp_rational;
using Matrix = std::vector<std::vector<Rational>>;

Rational value(float v) { return Rational(double(v)); }  // exact: a double holds every float
Rational value(double v) { return Rational(v); }

Matrix zeros(int rows, int columns) { return Matrix(std::size_t(rows), std::vector<Rational>(std::size_t(columns))); }

Matrix product(const Matrix& a, const Matrix& b) {
  Matrix p = zeros(int(a.size()), int(b[0].size()));
  for (std::size_t i = 0; i < a.size(); ++i)
    for (std::size_t k = 0; k < b.size(); ++k)
      for (std::size_t j = 0; j < b[0].size(); ++j) p[i][j] += a[i][k] * b[k][j];
  return p;
}

Matrix magnitudes(Matrix m) {
  for (auto& row : m)
    for (auto& v : row) v = abs(v);
  return m;
}

Rational norm(const Matrix& m) {
  Rational largest = 0;
  for (const auto& row : m) {
    Rational sum = 0;
    for (const auto& v : row) sum += abs(v);
    largest = std::max(largest, sum);
  }
  return largest;
}

Matrix column(const Matrix& m, std::size_t l) {
  Matrix c = zeros(int(m.size()), 1);
  for (std::size_t i = 0; i < m.size(); ++i) c[i][0] = m[i][l];
  return c;
}

Matrix inverse(Matrix a) {
  const std::size_t n = a.size();
  Matrix x = zeros(int(n), int(n));
  for (std::size_t i = 0; i < n; ++i) x[i][i] = 1;
  for (std::size_t j = 0; j < n; ++j) {
    std::size_t r = j;
    while (a[r][j] == 0) ++r;  // the systems are regular
    std::swap(a[r], a[j]);
    std::swap(x[r], x[j]);
    const Rational p = a[j][j];
    for (std::size_t c = 0; c < n; ++c) a[j][c] /= p, x[j][c] /= p;
    for (std::size_t i = 0; i < n; ++i) {
      if (i == j || a[i][j] == 0) continue;
      const Rational f = a[i][j];
      for (std::size_t c = 0; c < n; ++c) a[i][c] -= f * a[j][c], x[i][c] -= f * x[j][c];
    }
  }
  return x;
}

// A figure rounded to the nearest double lies within half an ulp.
void expect_nearest(const Figure& figure, const Rational& exact, const char* what) {
  ASSERT_TRUE(figure.has_value()) << what;
  EXPECT_LE(abs(value(*figure) - exact), abs(exact) / Rational(std::pow(2.0, 53))) << what << " " << *figure;
}

// One random system as the programs store it, and what the solver left.
struct Solved {
  static constexpr int leading = 8;
  int n;
  int m;
  std::vector<float> A = std::vector<float>(leading * leading), B = std::vector<float>(leading * 3);
  std::vector<float> X, x;
  solver::Logical singular = solver::logical_false;
  Matrix a, b, xhat, Xhat;  // the same, exactly, row by row
  float& at(std::vector<float>& v, int i, int j) { return v[std::size_t(j * leading + i)]; }

  Solved(std::mt19937& random, int n_, int m_, bool hilbert) : n(n_), m(m_) {
    std::uniform_real_distribution<float> entry(-1, 1);
    std::uniform_int_distribution<int> exponent(-30, 30);
    auto row_scale = std::vector<int>(std::size_t(n));
    for (int& s : row_scale) s = exponent(random) / 3;
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < n; ++j)
        at(A, i, j) = hilbert ? 1.0f / float(i + j + 1) : std::ldexp(entry(random), row_scale[std::size_t(i)]);
      for (int l = 0; l < m; ++l) at(B, i, l) = std::ldexp(entry(random), row_scale[std::size_t(i)]);
    }
    X = A;
    x = B;
    std::vector<std::int32_t> iw(leading * 3);
    const std::int32_t order = n, rows = leading, vectors = m, unit = 6;
    solver::GAUSSJ<0>(X.data(), x.data(), iw.data(), order, rows, vectors, singular, unit);
    a = exact_rows(A, n);
    b = exact_rows(B, m);
    Xhat = exact_rows(X, n);
    xhat = exact_rows(x, m);
  }
  Matrix exact_rows(std::vector<float>& v, int columns) {
    Matrix r = zeros(n, columns);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < columns; ++j) r[std::size_t(i)][std::size_t(j)] = value(at(v, i, j));
    return r;
  }
  Assessment assess() const { return accuracy::assess({n, m, leading, A.data(), B.data(), X.data(), x.data()}, false); }
};

// Every figure of one constant vector against its definition; returns
// whether the guaranteed bound existed.
bool check_vector(const Solved& s, const Assessment& got, const Matrix& Ainv, const Rational& E, std::size_t l) {
  const Matrix b = column(s.b, l);
  const Matrix xhat = column(s.xhat, l);
  const Matrix exact = product(Ainv, b);
  const Rational u = Rational(1) / Rational(1 << 24);
  Matrix residual = b;
  const Matrix Ax = product(s.a, xhat);
  for (int i = 0; i < s.n; ++i) residual[std::size_t(i)][0] -= Ax[std::size_t(i)][0];
  Matrix scale = product(magnitudes(s.a), magnitudes(xhat));
  for (int i = 0; i < s.n; ++i) scale[std::size_t(i)][0] += abs(b[std::size_t(i)][0]);
  Matrix difference = xhat;
  for (int i = 0; i < s.n; ++i) difference[std::size_t(i)][0] -= exact[std::size_t(i)][0];
  const Rational size = norm(xhat);

  Matrix v = product(magnitudes(s.a), magnitudes(exact));
  for (int i = 0; i < s.n; ++i) v[std::size_t(i)][0] += abs(b[std::size_t(i)][0]);
  expect_nearest(got.componentwise[l], norm(product(magnitudes(Ainv), v)) / norm(exact), "componentwise");
  expect_nearest(got.error[l], norm(difference) / size, "error");
  Matrix estimate = magnitudes(residual);
  for (int i = 0; i < s.n; ++i) estimate[std::size_t(i)][0] += (s.n + 1) * u * scale[std::size_t(i)][0];
  expect_nearest(got.estimated_bound[l], norm(product(magnitudes(s.Xhat), estimate)) / size, "estimated bound");

  for (int i = 0; i < s.n; ++i) {
    const Rational e = abs(difference[std::size_t(i)][0]);
    const Rational x = abs(exact[std::size_t(i)][0]);
    int digits = 0;
    Rational ten_d = 10;
    for (int d = 1; d <= 8 && e * ten_d <= x; ++d, ten_d *= 10) digits = d;
    EXPECT_EQ(got.correct_digits[l * std::size_t(s.n) + std::size_t(i)], digits) << i;
    // No single lies nearer to x* than the correctly rounded value.
    const float f = got.correctly_rounded[l * std::size_t(s.n) + std::size_t(i)];
    const Rational q = exact[std::size_t(i)][0];
    for (float other : {std::nextafter(f, -INFINITY), std::nextafter(f, INFINITY)})
      EXPECT_LE(abs(value(f) - q), abs(value(other) - q)) << i;
  }

  if (E >= 1) {
    EXPECT_EQ(got.guaranteed_bound[l], std::nullopt);
    return false;
  }
  // x^ - x* = -(I - E)^-1 X^ r: the bound holds and exceeds the error by
  // at most (1 + ||E||) / (1 - ||E||); it is rounded upward, by < 2 ulps.
  const Rational bound = norm(product(s.Xhat, residual)) / ((1 - E) * size);
  EXPECT_TRUE(got.guaranteed_bound[l].has_value());
  const Rational g = value(got.guaranteed_bound[l].value_or(0.0));
  EXPECT_GE(g, bound);
  EXPECT_LE(g, bound * (1 + Rational(1) / Rational(std::pow(2.0, 51))));
  EXPECT_LE(norm(difference) / size, g);
  EXPECT_LE(bound, norm(difference) / size * (1 + E) / (1 - E));
  return true;
}

TEST(Reference, FiguresOfRandomSystemsMatchTheirDefinitions) {
  std::mt19937 random(21);
  int guaranteed = 0;
  int none = 0;
  for (int trial = 0; trial < 240; ++trial) {
    const int n = 2 + trial % 7;
    const int m = trial % 4;
    const bool hilbert = trial % 5 == 4;
    const Solved s(random, n, m, hilbert);
    if (s.singular) continue;
    SCOPED_TRACE("trial " + std::to_string(trial) + ", order " + std::to_string(n));
    const Assessment got = s.assess();
    ASSERT_EQ(got.kind, Assessment::Kind::figures);
    const Matrix Ainv = inverse(s.a);
    Matrix E = product(s.Xhat, s.a);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j)
        E[std::size_t(i)][std::size_t(j)] = Rational(i == j) - E[std::size_t(i)][std::size_t(j)];
    const Rational E_norm = norm(E);
    const Rational condition = norm(s.a) * norm(Ainv);
    expect_nearest(got.condition, condition, "condition");
    expect_nearest(got.from_inverse, norm(s.a) * norm(s.Xhat), "from inverse");
    if (m == 0) {
      const Matrix Y = magnitudes(Ainv);
      expect_nearest(got.componentwise[0], norm(product(Y, product(magnitudes(s.a), Y))) / norm(Ainv), "inverse");
      continue;
    }
    for (std::size_t l = 0; l < std::size_t(m); ++l) (check_vector(s, got, Ainv, E_norm, l) ? guaranteed : none)++;
  }
  // Both sides of ||E|| < 1 were met: well-conditioned systems and
  // Hilbert matrices beyond what single precision resolves.
  EXPECT_GT(guaranteed, 100);
  EXPECT_GT(none, 5);
}

// A computed inverse that is no inverse at all (0, so E = I): nothing can
// be proven from it, while the figures that do not need it stand.
TEST(Reference, NoGuaranteedBoundWhenTheInverseIsTooPoor) {
  const float A[] = {2, 1, 1, 1}, B[] = {3, 2}, X[] = {0, 0, 0, 0}, x[] = {1, 1.5f};
  const Assessment a = assess({2, 1, 2, A, B, X, x}, false);
  EXPECT_EQ(a.guaranteed_bound[0], std::nullopt);
  EXPECT_EQ(a.estimated_bound[0], 0.0);  // the estimate trusts X^ and claims no error
  EXPECT_EQ(a.error[0], 0.5 / 1.5);
  EXPECT_EQ(a.componentwise[0], 14.0);
}

}  // namespace
}  // namespace accuracy
