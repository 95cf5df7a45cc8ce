// SPDX-License-Identifier: MIT
// The elimination by residues against exact rational arithmetic: the
// determinant from a Gaussian elimination on fractions, the carried columns
// by multiplying back (S x result = d x carried, on integers).
#include <gtest/gtest.h>

#include <boost/multiprecision/cpp_int.hpp>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "accuracy/elimination.h"
#include "accuracy/exact.h"
#include "accuracy/residue_kernels.h"
#include "accuracy/residues.h"

namespace accuracy {
namespace {

using Rational = boost::multiprecision::cpp_rational;

// A system of floats, row by row: order x order, then `vectors` columns.
struct FloatSystem {
  std::string name;
  int order;
  int vectors;
  std::vector<float> rows;  // order x (order + vectors)
};

// [A | I | B], each row times the least power of two that makes it whole,
// as the assessment builds it.
std::vector<Integer> integer_rows(const FloatSystem& s) {
  const int n = s.order, width = s.order + s.vectors, columns = 2 * n + s.vectors;
  std::vector<Integer> m(std::size_t(n * columns));
  for (int i = 0; i < n; ++i) {
    long least = 0;
    for (int j = 0; j < width; ++j) {
      const Dyadic v = exact(s.rows[std::size_t(i * width + j)]);
      if (!is_zero(v)) least = std::min(least, v.exponent);
    }
    auto whole = [&](float f) {
      const Dyadic v = exact(f);
      return is_zero(v) ? Integer(0) : Integer(v.mantissa << unsigned(v.exponent - least));
    };
    for (int j = 0; j < n; ++j) m[std::size_t(i * columns + j)] = whole(s.rows[std::size_t(i * width + j)]);
    m[std::size_t(i * columns + n + i)] = 1;
    for (int l = 0; l < s.vectors; ++l)
      m[std::size_t(i * columns + 2 * n + l)] = whole(s.rows[std::size_t(i * width + n + l)]);
  }
  return m;
}

// det S by Gaussian elimination on fractions.
Rational determinant(const std::vector<Integer>& m, int n, int columns) {
  std::vector<Rational> a(std::size_t(n * n));
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) a[std::size_t(i * n + j)] = Rational(m[std::size_t(i * columns + j)]);
  Rational d = 1;
  for (int j = 0; j < n; ++j) {
    int r = j;
    while (r < n && a[std::size_t(r * n + j)] == 0) ++r;
    if (r == n) return 0;
    if (r != j) {
      for (int c = 0; c < n; ++c) std::swap(a[std::size_t(r * n + c)], a[std::size_t(j * n + c)]);
      d = -d;
    }
    const Rational p = a[std::size_t(j * n + j)];
    d *= p;
    for (int i = j + 1; i < n; ++i) {
      const Rational f = a[std::size_t(i * n + j)] / p;
      if (f == 0) continue;
      for (int c = j; c < n; ++c) a[std::size_t(i * n + c)] -= f * a[std::size_t(j * n + c)];
    }
  }
  return d;
}

// What d must be: det S, det S or its negative, or any factor but 0.
enum class Factor { determinant, either_sign, any };

// The result of an elimination of `before` (n rows of `columns`) is right:
// d is as `factor` says, S became d x I, and S times every carried column
// of the result is d times the carried column it was.
void expect_eliminated(const std::vector<Integer>& before, const std::vector<Integer>& after, const Integer& d, int n,
                       int columns, Factor factor, const std::string& what) {
  const Rational expected = determinant(before, n, columns);
  ASSERT_NE(expected, 0) << what;
  if (factor == Factor::either_sign) {
    EXPECT_EQ(abs(Rational(d)), abs(expected)) << what;
  } else if (factor == Factor::determinant) {
    EXPECT_EQ(Rational(d), expected) << what;
  }
  ASSERT_NE(d, 0) << what;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) ASSERT_EQ(after[std::size_t(i * columns + j)], i == j ? d : Integer(0)) << what;
  for (int c = n; c < columns; ++c)
    for (int i = 0; i < n; ++i) {
      Integer sum = 0;
      for (int k = 0; k < n; ++k) sum += before[std::size_t(i * columns + k)] * after[std::size_t(k * columns + c)];
      ASSERT_EQ(sum, d * before[std::size_t(i * columns + c)]) << what << ": row " << i << ", column " << c;
    }
}

FloatSystem hilbert(int n) {
  FloatSystem s{"hilbert " + std::to_string(n), n, 1, {}};
  for (int i = 0; i < n; ++i) {
    float sum = 0.0f;
    for (int j = 0; j < n; ++j) {
      s.rows.push_back(1.0f / float(i + j + 1));
      sum = sum + s.rows.back();
    }
    s.rows.push_back(sum);
  }
  return s;
}

FloatSystem random_system(int n, int vectors, unsigned seed) {
  FloatSystem s{"random " + std::to_string(n), n, vectors, {}};
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> value(-1.0f, 1.0f);
  for (int k = 0; k < n * (n + vectors); ++k) s.rows.push_back(value(random));
  return s;
}

// Row scales far apart: 1e38 beside 1e-38 and the least subnormal, so that
// a row's integers run to hundreds of bits; a zero first pivot; signs.
FloatSystem extreme() {
  const float tiny = 0x1p-149f;
  return {"extreme exponents", 4, 2, {0.0f,   1e38f,  -1e-38f, tiny,    1.0f, -tiny,  //
                                      3e-39f, -2.5f,  7.0f,    1e-30f,  tiny, 1e38f,  //
                                      -1e38f, 1e37f,  tiny,    0.5f,    0.0f, 1.0f,   //
                                      1e-45f, 3e-45f, 1e20f,   -1e-20f, 2.0f, -3.0f}};
}

TEST(Residues, EliminateLikeExactArithmetic) {
  const FloatSystem systems[] = {hilbert(32), random_system(32, 1, 7), random_system(9, 3, 8), extreme()};
  for (const FloatSystem& s : systems) {
    const int n = s.order, columns = 2 * n + s.vectors;
    const std::vector<Integer> before = integer_rows(s);
    for (const detail::ResidueKernels* kernels : detail::runnable_residue_kernels()) {
      std::vector<Integer> m = before;
      Integer d;
      ASSERT_TRUE(detail::eliminate_by_residues({m, n, columns}, d, *kernels)) << s.name;
      expect_eliminated(before, m, d, n, columns, Factor::determinant, s.name);
      // The factor the proof gives first, which need not be det S.
      m = before;
      ASSERT_TRUE(detail::eliminate_by_residues({m, n, columns}, d, *kernels, Denominator::any)) << s.name;
      expect_eliminated(before, m, d, n, columns, Factor::any, s.name + ", any factor");
    }
    std::vector<Integer> m = before;
    const Elimination e({m, n, columns});
    EXPECT_EQ(e.rank(), n) << s.name;
    expect_eliminated(before, m, e.determinant(), n, columns, Factor::either_sign, s.name);
  }
}

// The largest prime below 2^26, found here by trial division, and the next.
std::vector<std::int64_t> largest_primes(int count) {
  std::vector<std::int64_t> found;
  for (std::int64_t c = (std::int64_t(1) << 26) - 1; int(found.size()) < count; c -= 2) {
    bool prime = true;
    for (std::int64_t d = 3; d * d <= c && prime; d += 2) prime = c % d != 0;
    if (prime) found.push_back(c);
  }
  return found;
}

// A determinant that a prime divides: the first prime gives the matrix
// over to the integer elimination, a later one is passed over.
TEST(Residues, PrimesThatDivideTheDeterminant) {
  const std::vector<std::int64_t> p = largest_primes(2);
  for (int which = 0; which < 2; ++which) {
    const std::vector<Integer> before = {Integer(p[std::size_t(which)]),
                                         3,
                                         1,
                                         5,
                                         -2,
                                         4,
                                         7,
                                         0,  //
                                         0,
                                         1,
                                         1,
                                         0,
                                         1,
                                         0,
                                         1,
                                         1};
    std::vector<Integer> m = before;
    Integer d;
    EXPECT_EQ(eliminate_by_residues({m, 2, 8}, d), which == 1) << which;
    if (which == 1) expect_eliminated(before, m, d, 2, 8, Factor::determinant, "second prime");
    if (which == 0) {
      EXPECT_EQ(m, before);
    }
    m = before;
    const Elimination e({m, 2, 8});
    EXPECT_EQ(e.rank(), 2);
    expect_eliminated(before, m, e.determinant(), 2, 8, Factor::either_sign, "through Elimination");
  }
}

TEST(Residues, SingularMatricesAreLeftToTheIntegerElimination) {
  // Rank 2 of 3, with a carried column.
  const std::vector<Integer> before = {1, 2, 3, 1, 2, 4, 6, 0, 0, 1, 1, 1};
  std::vector<Integer> m = before;
  Integer d;
  EXPECT_FALSE(eliminate_by_residues({m, 3, 4}, d));
  EXPECT_EQ(m, before);
  EXPECT_EQ(Elimination({m, 3, 4}).rank(), 2);
}

}  // namespace
}  // namespace accuracy
