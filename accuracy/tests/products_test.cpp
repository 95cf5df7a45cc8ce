// SPDX-License-Identifier: MIT
// The exact products, comparisons and single-precision quotients against
// plain sums and products of fractions.
#include <gtest/gtest.h>

#include <boost/multiprecision/cpp_int.hpp>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "accuracy/products.h"
#include "accuracy/rationals.h"
#include "accuracy/rounding.h"

namespace accuracy {
namespace {

using Rational = boost::multiprecision::cpp_rational;

Rational rational(const Dyadic& v) {
  if (v.exponent >= 0) return Rational(Integer(v.mantissa << unsigned(v.exponent)));
  return Rational(v.mantissa, Integer(Integer(1) << unsigned(-v.exponent)));
}

// A matrix stored column by column with a leading dimension larger than
// its rows, as the programs store theirs.
struct Stored {
  int rows, columns, leading;
  std::vector<float> data;
  Stored(int r, int c) : rows(r), columns(c), leading(r + 2), data(std::size_t(leading * c), NAN) {}
  float& at(int i, int j) { return data[std::size_t(j * leading + i)]; }
  FloatMatrix view() const { return {data.data(), leading, rows, columns}; }
};

// Values over the whole single range: ordinary ones, 1e38 beside 1e-38,
// subnormals, zeros, both signs.
Stored filled(int rows, int columns, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> value(-1.0f, 1.0f);
  const float special[] = {0.0f, 1e38f, -1e-38f, 0x1p-149f, -3e-45f, 3.4e38f, 1.0f, -0.0f};
  Stored s(rows, columns);
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < columns; ++j) {
      const unsigned pick = random() % 12;
      s.at(i, j) = pick < 8 ? special[pick] : std::ldexp(value(random), int(random() % 40) - 20);
    }
  return s;
}

Rational at(const Stored& s, int i, int j) { return Rational(double(s.view()(i, j))); }

void expect_matrix(const DyadicMatrix& got, int rows, int columns, const std::function<Rational(int, int)>& expected,
                   const std::string& what) {
  ASSERT_EQ(got.rows, rows) << what;
  ASSERT_EQ(got.columns, columns) << what;
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < columns; ++j)
      EXPECT_EQ(rational(got(i, j)), expected(i, j)) << what << " (" << i << ", " << j << ")";
}

TEST(ExactProducts, MatchSumsOfFractions) {
  const Stored X = filled(5, 6, 1), A = filled(6, 4, 2), C = filled(5, 4, 3), S = filled(6, 6, 4);
  auto dot = [&](const Stored& l, const Stored& r, int i, int j, bool magnitudes) {
    Rational sum = 0;
    for (int k = 0; k < l.columns; ++k) {
      const Rational p = at(l, i, k) * at(r, k, j);
      sum += magnitudes ? abs(p) : p;
    }
    return sum;
  };
  expect_matrix(
      exact_product(X.view(), A.view()), 5, 4, [&](int i, int j) { return dot(X, A, i, j, false); }, "X A");
  expect_matrix(
      exact_residual(C.view(), X.view(), A.view()), 5, 4,
      [&](int i, int j) { return at(C, i, j) - dot(X, A, i, j, false); }, "C - X A");
  expect_matrix(
      exact_magnitude_sum(C.view(), X.view(), A.view()), 5, 4,
      [&](int i, int j) { return abs(at(C, i, j)) + dot(X, A, i, j, true); }, "|C| + |X||A|");
  expect_matrix(
      exact_identity_minus_product(S.view(), S.view()), 6, 6,
      [&](int i, int j) { return Rational(i == j ? 1 : 0) - dot(S, S, i, j, false); }, "I - S S");

  // An exact right operand with long mantissas: the residual above.
  const DyadicMatrix R = exact_residual(filled(6, 2, 5).view(), S.view(), filled(6, 2, 6).view());
  auto exact_dot = [&](int i, int j, bool magnitudes) {
    Rational sum = 0;
    for (int k = 0; k < 6; ++k) {
      const Rational p = at(S, i, k) * rational(R(k, j));
      sum += magnitudes ? abs(p) : p;
    }
    return sum;
  };
  expect_matrix(
      exact_product(S.view(), R), 6, 2, [&](int i, int j) { return exact_dot(i, j, false); }, "S R");
  expect_matrix(
      exact_product(S.view(), R, true), 6, 2, [&](int i, int j) { return exact_dot(i, j, true); }, "|S||R|");

  const std::vector<Dyadic> sums = magnitude_row_sums(X.view());
  ASSERT_EQ(sums.size(), 5u);
  for (int i = 0; i < 5; ++i) {
    Rational sum = 0;
    for (int k = 0; k < 6; ++k) sum += abs(at(X, i, k));
    EXPECT_EQ(rational(sums[std::size_t(i)]), sum) << "row sum " << i;
  }
  // Row sums of magnitudes of exact values, of either sign and spread
  // exponents, and of I - S S without its elements.
  const std::vector<Dyadic> R_sums = magnitude_row_sums(R);
  const std::vector<Dyadic> E_sums = identity_minus_product_row_sums(S.view(), S.view());
  ASSERT_EQ(R_sums.size(), 6u);
  ASSERT_EQ(E_sums.size(), 6u);
  for (int i = 0; i < 6; ++i) {
    Rational R_sum = 0, E_sum = 0;
    for (int j = 0; j < 2; ++j) R_sum += abs(rational(R(i, j)));
    for (int j = 0; j < 6; ++j) E_sum += abs(Rational(i == j ? 1 : 0) - dot(S, S, i, j, false));
    EXPECT_EQ(rational(R_sums[std::size_t(i)]), R_sum) << "exact row sum " << i;
    EXPECT_EQ(rational(E_sums[std::size_t(i)]), E_sum) << "row sum of I - S S " << i;
  }
}

TEST(ExactProducts, ZeroAndEmptyRowsGiveZero) {
  Stored X(2, 3), A(3, 2);
  for (int i = 0; i < 2; ++i)
    for (int k = 0; k < 3; ++k) X.at(i, k) = i == 0 ? 0.0f : 2.0f;
  for (int k = 0; k < 3; ++k)
    for (int j = 0; j < 2; ++j) A.at(k, j) = j == 0 ? 0.0f : 0.5f;
  const DyadicMatrix P = exact_identity_minus_product(X.view(), A.view());
  expect_matrix(
      P, 2, 2, [](int i, int j) { return Rational(i == j) - Rational(i == 1 && j == 1 ? 3 : 0); }, "I - X A");
  // Row 0 of X is all 0: its row of I - X A is the identity's.
  const std::vector<Dyadic> sums = identity_minus_product_row_sums(X.view(), A.view());
  ASSERT_EQ(sums.size(), 2u);
  EXPECT_EQ(rational(sums[0]), 1);
  EXPECT_EQ(rational(sums[1]), 2);
}

TEST(MagnitudeProduct, ScalesColumnsAndTakesMagnitudes) {
  std::vector<Integer> elements = {7, -3, Integer(1) << 200, 0, 5, -1, -2, 4, 9, 0, 11, -6};
  const IntegerRows m{elements, 3, 4};
  const std::vector<long> scale = {-3, 0, 40};
  const std::vector<Dyadic> v = {{-5, -2}, {0, 0}, {Integer(3) << 100, -130}};
  const std::vector<Dyadic> got = magnitude_product(m, 1, scale, v);
  ASSERT_EQ(got.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    Rational expected = 0;
    for (int j = 0; j < 3; ++j)
      expected += abs(Rational(m(i, 1 + j))) * rational({1, scale[std::size_t(j)]}) * abs(rational(v[std::size_t(j)]));
    EXPECT_EQ(rational(got[std::size_t(i)]), expected) << i;
  }
}

// The largest row of |m| |v| is found exactly where rows differ far below
// what a double resolves, whichever row comes first, and is 0 for v = 0.
TEST(MagnitudeProduct, LargestIsExactWhereRowsNearlyTie) {
  const Integer big = Integer(1) << 300;
  const std::vector<long> scale = {0, -2};
  struct Case {
    std::vector<Integer> elements;  // 3 rows of 2
    std::vector<Dyadic> v;
    Rational expected;
  };
  const Case cases[] = {
      {{big, 12, 5, 1, -big, -16}, {{1, 0}, {-1, 0}}, Rational(big) + 4},
      {{-big, -16, 5, 1, big, 12}, {{1, 0}, {-1, 0}}, Rational(big) + 4},
      {{big, 0, 0, 0, 0, Integer(1) << 900}, {{3, -1}, {1, 2}}, Rational(Integer(1) << 900)},
      {{big, 12, 5, 1, -big, -16}, {{0, 0}, {0, 0}}, 0},
  };
  for (const Case& c : cases) {
    std::vector<Integer> elements = c.elements;
    const IntegerRows m{elements, 3, 2};
    EXPECT_EQ(rational(largest_magnitude_product(m, 0, scale, c.v)), c.expected);
  }
}

TEST(Compare, OrdersExactValuesWhateverTheirForm) {
  struct Case {
    Dyadic a, b;
    int expected;
  };
  const Case cases[] = {
      {{3, 0}, {6, -1}, 0},                         // one value, two forms
      {{-3, 0}, {-12, -2}, 0},                      //
      {{5, 0}, {3, 1}, -1},                         // leading bits at 2 and 2
      {{-5, 0}, {-3, 1}, 1},                        //
      {{1, 100}, {Integer(1) << 99, 0}, 1},         // leading bits apart
      {{-1, 100}, {Integer(1) << 99, 0}, -1},       // signs first
      {{0, 5}, {0, -9}, 0},                         //
      {{0, 0}, {-1, -1000}, 1},                     //
      {{(Integer(1) << 64) + 1, -64}, {1, 0}, 1},   // over a limb
      {{(Integer(1) << 64) - 1, -64}, {1, 0}, -1},  //
  };
  for (const Case& c : cases) {
    EXPECT_EQ(compare(c.a, c.b), c.expected) << c.a.mantissa << "*2^" << c.a.exponent << " vs " << c.b.mantissa;
    EXPECT_EQ(compare(c.b, c.a), -c.expected) << c.a.mantissa << "*2^" << c.a.exponent << " vs " << c.b.mantissa;
  }
  // Quotients with denominators of either sign: 1/3 against 2/-5, -1/-3 and 1/3.
  EXPECT_EQ(compare_quotients({1, 0}, {3, 0}, {2, 0}, {-5, 0}), 1);
  EXPECT_EQ(compare_quotients({-1, 0}, {-3, 0}, {1, 0}, {3, 0}), 0);
  EXPECT_EQ(compare_quotients({2, 0}, {-5, 0}, {1, 0}, {3, 0}), -1);
  EXPECT_EQ(compare_quotients({1, 0}, {3, 0}, {11, -5}, {1, 0}), -1);  // 1/3 < 11/32
}

// One rounding to 24 bits: a value just above a single's midpoint, which a
// double would round onto the midpoint and then to even, goes up.
TEST(QuotientToSingle, RoundsOnceToNearestEven) {
  struct Case {
    Dyadic numerator, denominator;
    float expected;
  };
  const Integer two24 = Integer(1) << 24;
  const float inf = std::numeric_limits<float>::infinity();
  const Case cases[] = {
      {{1, 0}, {3, 0}, 1.0f / 3.0f},
      {{-2, 0}, {-3, 0}, 2.0f / 3.0f},
      {{two24 + 1, 0}, {1, 0}, 0x1p24f},      // a tie goes to the even neighbour
      {{two24 + 3, 0}, {1, 0}, 0x1p24f + 4},  // a tie goes up to the even neighbour
      {{(Integer(1) << 60) + (Integer(1) << 36) + 1, -60}, {1, 0}, 0x1.000002p0f},  // not a tie
      {{1, -149}, {1, 0}, std::numeric_limits<float>::denorm_min()},
      {{3, -151}, {1, 0}, std::numeric_limits<float>::denorm_min()},  // 0.75 of the least
      {{-1, -150}, {1, 0}, -0.0f},                                    // half of it, a tie
      {{(Integer(1) << 23) + 1, -150}, {1, 0}, 0x1p-127f},            // subnormal tie to even
      {{(two24 - 1), 104}, {1, 0}, std::numeric_limits<float>::max()},
      {{(two24 * 2 - 1), 103}, {1, 0}, inf},  // the max and a half ulp: a tie, to even, past the range
      {{-1, 128}, {1, 0}, -inf},
      {{0, 0}, {-7, 0}, 0.0f},
  };
  for (const Case& c : cases) {
    const float got = quotient_to_single(c.numerator, c.denominator);
    EXPECT_EQ(got, c.expected) << c.numerator.mantissa << "*2^" << c.numerator.exponent;
    EXPECT_EQ(std::signbit(got), std::signbit(c.expected)) << c.numerator.mantissa << "*2^" << c.numerator.exponent;
  }
}

}  // namespace
}  // namespace accuracy
