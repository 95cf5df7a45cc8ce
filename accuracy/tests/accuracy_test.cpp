// SPDX-License-Identifier: MIT
// The accuracy report's exact arithmetic, against values known by hand and
// against a plain rational elimination.
#include <gtest/gtest.h>

#include <algorithm>
#include <boost/multiprecision/cpp_int.hpp>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "accuracy/assess.h"
#include "accuracy/elimination.h"
#include "accuracy/exact.h"
#include "accuracy/hilbert.h"
#include "accuracy/json_lines.h"
#include "accuracy/plot.h"
#include "accuracy/rounding.h"

namespace accuracy {
namespace {

constexpr double u = 0x1p-24;
using Kind = Assessment::Kind;

// A system of order 2 or 3 given row by row, stored column by column with
// `leading` rows as the programs store it.
struct Fixture {
  static constexpr int leading = 8;
  float A[leading * leading]{}, B[leading * 3]{}, X[leading * leading]{}, x[leading * 3]{};
  int n = 0, m = 0;
  Fixture(int order, int vectors) : n(order), m(vectors) {}
  static float& at(float* a, int i, int j) { return a[j * leading + i]; }
  void rows(float* a, std::initializer_list<std::initializer_list<float>> values) {
    int i = 0;
    for (auto row : values) {
      int j = 0;
      for (float v : row) at(a, i, j++) = v;
      ++i;
    }
  }
  Assessment assess(bool singular = false) const { return accuracy::assess({n, m, leading, A, B, X, x}, singular); }
};

// The exact Hilbert matrix's condition numbers of the smallest orders.
TEST(HilbertCondition, IsExactForSmallOrders) {
  const long expected[] = {27, 748, 28375, 943656, 29070279};
  for (int n = 2; n <= 6; ++n) {
    const Fraction f = hilbert_condition(n);
    EXPECT_EQ(f.numerator, expected[n - 2]) << n;
    EXPECT_EQ(f.denominator, 1) << n;
  }
  // Past single precision's range at order 27, still finite as a double.
  EXPECT_GT(hilbert_condition_rounded(27), 3.4e38);
  EXPECT_LT(hilbert_condition_rounded(32), 1e50);
}

// One rounding, to nearest with ties to even, at every magnitude a double has.
TEST(Quotient, RoundsOnceToNearestEven) {
  struct Case {
    Dyadic numerator, denominator;
    double expected;
  };
  const Integer two53 = Integer(1) << 53;
  const Case cases[] = {
      {{1, 0}, {3, 0}, 1.0 / 3.0},
      {{-2, 0}, {3, 0}, -2.0 / 3.0},
      {{two53 + 1, 0}, {1, 0}, 0x1p53},                // a tie goes to the even neighbour
      {{two53 + 3, 0}, {1, 0}, 0x1p53 + 4},            // a tie goes up to the even neighbour
      {{(two53 + 1) * 3 + 1, 0}, {3, 0}, 0x1p53 + 2},  // just above a tie
      {{1, -1074}, {1, 0}, std::numeric_limits<double>::denorm_min()},
      {{3, -1076}, {1, 0}, std::numeric_limits<double>::denorm_min()},  // 0.75 of the least
      {{1, -1075}, {1, 0}, 0.0},                                        // half of it, a tie
      {{(Integer(1) << 52) + 1, -1075}, {1, 0}, 0x1p-1023},             // subnormal tie to even
      {{1, 1024}, {1, 0}, std::numeric_limits<double>::infinity()},
      {{-1, 0}, {{Integer(1) << 2000}, -3000}, -0x1p1000},
      {{0, 0}, {7, 0}, 0.0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(quotient(c.numerator, c.denominator), c.expected)
        << c.numerator.mantissa << "*2^" << c.numerator.exponent << " / " << c.denominator.mantissa;
  }
}

// To the nearest single with ties to even, at every magnitude a single has.
TEST(Rounding, QuotientToTheNearestSingle) {
  struct Case {
    Dyadic numerator, denominator;
    float expected;
  };
  const float infinity = std::numeric_limits<float>::infinity();
  const Case cases[] = {
      {{1, 0}, {3, 0}, 1.0f / 3.0f},
      {{-2, 0}, {3, 0}, -2.0f / 3.0f},
      {{(1 << 24) + 1, 0}, {1, 0}, 0x1p24f},                // a tie goes to the even neighbour
      {{(1 << 24) + 3, 0}, {1, 0}, 0x1p24f + 4},            // and up when that is even
      {{3 * ((1 << 24) + 1) + 1, 0}, {3, 0}, 0x1p24f + 2},  // just above a tie
      {{1, -149}, {1, 0}, 0x1p-149f},                       // the least subnormal
      {{1, -150}, {1, 0}, 0.0f},                            // half of it, a tie to 0
      {{3, -151}, {1, 0}, 0x1p-149f},                       // 0.75 of it
      {{(1 << 24) - 1, 104}, {1, 0}, 0x1.fffffep127f},      // the largest single
      {{(Integer(1) << 25) - 1, 103}, {1, 0}, infinity},    // its tie with 2^128 is even there
      // Just off a tie by less than a double resolves: the nearest double is
      // the midpoint, and only the exact value tells the side.
      {{(Integer((1 << 24) + 1) << 40) + 1, -40}, {1, 0}, 0x1p24f + 2},
      {{(Integer((1 << 24) + 3) << 40) - 1, -40}, {1, 0}, 0x1p24f + 2},
      {{(((Integer(1) << 25) - 1) << 60) - 1, 43}, {1, 0}, 0x1.fffffep127f},
      {{-((Integer((1 << 24) + 1) << 40) + 1), -40}, {1, 0}, -(0x1p24f + 2)},
      {{-1, 200}, {1, 0}, -infinity},
  };
  for (const Case& c : cases)
    EXPECT_EQ(quotient_to_single(c.numerator, c.denominator), c.expected)
        << c.numerator.mantissa << "*2^" << c.numerator.exponent << " / " << c.denominator.mantissa;
}

// Upward: to the double at or above, and to the printed digits at or above.
TEST(Rounding, UpwardToTheDoubleAndToTheDigits) {
  EXPECT_EQ(quotient_upward({1, 0}, {3, 0}), std::nextafter(1.0 / 3.0, 1.0));  // 1/3 rounds down to nearest
  EXPECT_EQ(quotient_upward({1, 0}, {10, 0}), 0.1);                            // 1/10 rounds up to nearest
  EXPECT_EQ(quotient_upward({6, 0}, {3, 0}), 2.0);
  struct Case {
    double value;
    double expected;
  };
  const Case cases[] = {
      {1.0, 1.0},
      {1.00001, 1.0001},
      {1.2345, 1.2345},  // the double lies below 1.2345, which is still the least 5-digit decimal above
      {9.99991, 10.0},
      {1.1920928955078125e-07, 1.1921e-07},
      {4.263254720495266e-14, 4.2633e-14},
      {123456789.0, 123460000.0},
      {0.0, 0.0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(upward_in_digits(c.value, 5), c.expected) << c.value;
    EXPECT_GE(upward_in_digits(c.value, 5), c.value) << c.value;
  }
}

TEST(Exact, HoldsEveryFloatAndItsProducts) {
  const float values[] = {1.0f, -0.1f, 0x1p-149f, 0x1.fffffep127f, 3.0f};
  for (float v : values) EXPECT_EQ(quotient(exact(v), {1, 0}), double(v));
  const Dyadic p = exact(0x1.fffffep127f) * exact(0x1.fffffep127f) - exact(0x1p-149f);
  EXPECT_EQ(quotient(p, exact(0x1.fffffep127f)), double(0x1.fffffep127f));
  EXPECT_EQ(compare(exact(0.1f), exact(0.1f)), 0);
  EXPECT_EQ(compare(exact(0.1f), exact(0.2f)), -1);
}

// The integer elimination against a plain Gauss-Jordan on fractions.
TEST(Elimination, InvertsLikeFractionsDo) {
  using Rational = boost::multiprecision::cpp_rational;
  std::mt19937 random(14);
  std::uniform_int_distribution<int> digit(-9, 9);
  for (int trial = 0; trial < 40; ++trial) {
    const int n = 2 + trial % 5;
    const int columns = 2 * n;
    std::vector<Integer> elements(std::size_t(n * columns));
    IntegerRows m{elements, n, columns};
    auto reference = std::vector(std::size_t(n), std::vector<Rational>(std::size_t(columns)));
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < n; ++j) m(i, j) = digit(random) * (trial % 3 == 0 ? 1 << 20 : 1);
      m(i, n + i) = 1;
      for (int c = 0; c < columns; ++c) reference[i][c] = Rational(m(i, c));
    }
    // The reference: pivot on the first non-zero element, divide through.
    int rank = 0;
    for (int j = 0; j < n; ++j) {
      int r = rank;
      while (r < n && reference[r][j] == 0) ++r;
      if (r == n) continue;
      std::swap(reference[r], reference[rank]);
      const Rational p = reference[rank][j];
      for (auto& v : reference[rank]) v /= p;
      for (int i = 0; i < n; ++i) {
        if (i == rank) continue;
        const Rational f = reference[i][j];
        for (int c = 0; c < columns; ++c) reference[i][c] -= f * reference[rank][c];
      }
      ++rank;
    }
    const Elimination e(m);
    ASSERT_EQ(e.rank(), rank) << trial;
    if (rank < n) continue;
    for (int i = 0; i < n; ++i)
      for (int c = 0; c < columns; ++c)
        EXPECT_EQ(Rational(m(i, c)) / Rational(e.determinant()), reference[i][c]) << trial << ": " << i << "," << c;
  }
}

TEST(Elimination, FindsTheRankOfSingularMatrices) {
  struct Case {
    int n;
    std::vector<int> rows;  // row by row
    int rank;
  };
  const Case cases[] = {
      {2, {1, 2, 2, 4}, 1},
      {3, {0, 0, 0, 0, 0, 0, 0, 0, 0}, 0},
      {3, {0, 1, 2, 0, 2, 4, 0, 3, 7}, 2},  // a zero column passed over
      {4, {1, 2, 3, 4, 2, 4, 6, 8, 0, 1, 1, 1, 1, 3, 4, 5}, 2},
  };
  for (const Case& c : cases) {
    std::vector<Integer> elements(c.rows.begin(), c.rows.end());
    EXPECT_EQ(Elimination({elements, c.n, c.n}).rank(), c.rank) << c.n;
  }
}

// 2x + y = 3, x + y = 2: the inverse ((1, -1), (-1, 2)) is exact in single
// precision, x* = (1, 1) and the condition number is 3 x 3.
Fixture small_system() {
  Fixture f(2, 1);
  f.rows(f.A, {{2, 1}, {1, 1}});
  f.rows(f.B, {{3}, {2}});
  f.rows(f.X, {{1, -1}, {-1, 2}});
  return f;
}

TEST(Assess, SolutionOffByHalfInOneComponent) {
  Fixture f = small_system();
  f.rows(f.x, {{1}, {1.5f}});
  const Assessment a = f.assess();
  ASSERT_EQ(a.kind, Kind::figures);
  EXPECT_EQ(a.condition, 9.0);
  EXPECT_EQ(a.from_inverse, 9.0);
  EXPECT_FALSE(a.ill_conditioned);
  // r = (-0.5, -0.5), |A||x^| + |b| = (6.5, 4.5).
  EXPECT_EQ(a.backward_error[0], 1.0 / 9.0);
  // |X^| (|r| + 3u (6.5, 4.5)) = (1 + 33u, 1.5 + 46.5u), over ||x^|| = 1.5.
  EXPECT_EQ(a.estimated_bound[0], 1.0 + 31 * u);
  EXPECT_EQ(a.error[0], 0.5 / 1.5);  // relative to ||x^||, as the bounds
  // X^ is exact, so E = 0 and the guaranteed bound is the error itself.
  EXPECT_EQ(a.guaranteed_bound[0], 0.5 / 1.5 + 0x1p-54);  // the least double above 1/3
  EXPECT_EQ(a.componentwise[0], 14.0);                    // |A^-1| (|A| (1, 1) + (3, 2)) = (10, 14)
  EXPECT_EQ(a.correct_digits, (std::vector<std::int32_t>{8, 0}));
}

TEST(Assess, ExactSolutionHasNoErrorAtAll) {
  Fixture f = small_system();
  f.rows(f.x, {{1}, {1}});
  const Assessment a = f.assess();
  EXPECT_EQ(a.backward_error[0], 0.0);
  EXPECT_EQ(a.error[0], 0.0);
  EXPECT_EQ(a.guaranteed_bound[0], 0.0);
  // Only the rounding term remains: |X^| 3u (6, 4) = (30u, 42u), over 1.
  EXPECT_EQ(a.estimated_bound[0], 42 * u);
}

TEST(Assess, ZeroSolutionMeasuresTheComputedOne) {
  Fixture f = small_system();
  f.rows(f.B, {{0}, {0}});
  f.rows(f.x, {{0}, {0.25f}});
  const Assessment a = f.assess();
  EXPECT_EQ(a.error[0], 1.0);           // ||x^ - 0|| / ||x^||
  EXPECT_EQ(a.backward_error[0], 1.0);  // r = -A x^, b = 0
  EXPECT_EQ(a.componentwise[0], std::nullopt);
  EXPECT_EQ(a.correct_digits, (std::vector<std::int32_t>{8, 0}));
  f.rows(f.x, {{0}, {0}});
  const Assessment zero = f.assess();
  EXPECT_EQ(zero.error[0], 0.0);  // x^ = x* = 0
  EXPECT_EQ(zero.estimated_bound[0], std::nullopt);
  EXPECT_EQ(zero.guaranteed_bound[0], std::nullopt);
  EXPECT_EQ(zero.backward_error[0], 0.0);  // every row skipped
  // x^ = 0 but x* is not: nothing relative to ||x^|| exists.
  f.rows(f.B, {{3}, {2}});
  const Assessment none = f.assess();
  EXPECT_EQ(none.error[0], std::nullopt);
  EXPECT_EQ(none.estimated_bound[0], std::nullopt);
  EXPECT_EQ(none.backward_error[0], 1.0);
}

TEST(Assess, EveryConstantVectorHasItsOwnFigures) {
  Fixture f = small_system();
  f.m = 3;
  f.rows(f.B, {{3, 0, 1}, {2, 0, 1}});
  f.rows(f.x, {{1, 0, 0}, {1.5f, 0, 1}});
  const Assessment a = f.assess();
  EXPECT_EQ(a.error[0], 0.5 / 1.5);
  EXPECT_EQ(a.error[1], 0.0);
  EXPECT_EQ(a.error[2], 0.0);  // x* = (0, 1)
  EXPECT_EQ(a.backward_error[2], 0.0);
}

TEST(Assess, InverseAloneWithoutConstantVectors) {
  Fixture f = small_system();
  f.m = 0;
  const Assessment exact_inverse = f.assess();
  EXPECT_EQ(exact_inverse.error[0], 0.0);
  EXPECT_EQ(exact_inverse.residual, 0.0);
  f.rows(f.X, {{1, -1}, {-1, 2.5f}});
  const Assessment a = f.assess();
  EXPECT_EQ(a.error[0], 0.5 / 3.0);  // ||X^ - A^-1|| / ||A^-1||
  EXPECT_EQ(a.residual, 0.5);        // A X^ - I = ((0, 0.5), (0, 0.5))
  EXPECT_EQ(a.from_inverse, 3.0 * 3.5);
}

// 3x + y, x + fl(1/3) y: single precision cancels the second pivot to 0,
// but 3 fl(1/3) - 1 = 2^-25, so the matrix is regular and ||A|| ||A^-1||
// = 4 x 4 / 2^-25.
TEST(Assess, SingularInSinglePrecisionOnly) {
  Fixture f(2, 1);
  f.rows(f.A, {{3, 1}, {1, 1.0f / 3.0f}});
  f.rows(f.B, {{4}, {1.0f + 1.0f / 3.0f}});
  const Assessment a = f.assess(true);
  EXPECT_EQ(a.kind, Kind::singular_in_single);
  EXPECT_EQ(a.condition, 0x1p29);
  EXPECT_TRUE(a.ill_conditioned);
}

TEST(Assess, ExactlySingularGivesTheRank) {
  Fixture f(3, 1);
  f.rows(f.A, {{1, 2, 3}, {2, 4, 6}, {0.5f, 1, 1.5f}});
  const Assessment a = f.assess(true);
  EXPECT_EQ(a.kind, Kind::exactly_singular);
  EXPECT_EQ(a.rank, 1);
}

// The warning follows the componentwise condition, decided exactly: for
// ((1, a), (0, 1)) and x* = (0, 1) it is 4a, so a = 2^22 reaches 1 / u and
// the float below does not. diag(1, 2^-24) has the normwise condition 2^24
// but is scaled, not ill-conditioned: componentwise it is 2.
TEST(Assess, IllConditionedByTheComponentwiseCondition) {
  struct Case {
    float a;
    bool diagonal;
    double componentwise;
    bool warned;
  } const cases[] = {
      {0x1p22f, false, 0x1p24, true},
      {0x1p22f - 0.5f, false, 0x1p24 - 2, false},
      {0x1p-24f, true, 2.0, false},
  };
  for (const Case& c : cases) {
    Fixture f(2, 1);
    if (c.diagonal) {
      f.rows(f.A, {{1, 0}, {0, c.a}});
      f.rows(f.X, {{1, 0}, {0, 1 / c.a}});
      f.rows(f.B, {{1}, {c.a}});
      f.rows(f.x, {{1}, {1}});
    } else {
      f.rows(f.A, {{1, c.a}, {0, 1}});
      f.rows(f.X, {{1, -c.a}, {0, 1}});
      f.rows(f.B, {{c.a}, {1}});
      f.rows(f.x, {{0}, {1}});
    }
    const Assessment a = f.assess();
    EXPECT_EQ(a.componentwise[0], c.componentwise) << c.a;
    EXPECT_EQ(a.ill_conditioned, c.warned) << c.a;
  }
}

TEST(Assess, ValuesThatAreNotFinite) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // In the stored system or the solutions: no figures at all.
  for (int where = 0; where < 3; ++where) {
    Fixture f = small_system();
    f.rows(f.x, {{1}, {1}});
    float* target[] = {f.A, f.B, f.x};
    target[where][1] = where % 2 ? nan : inf;
    EXPECT_EQ(f.assess().kind, Kind::not_finite) << where;
  }
  // In the inverse beside finite solutions: every figure that does not
  // need X^, none of those that do.
  Fixture f = small_system();
  f.rows(f.x, {{1}, {1.5f}});
  f.X[1] = inf;
  const Assessment a = f.assess();
  ASSERT_EQ(a.kind, Kind::figures);
  EXPECT_EQ(a.condition, 9.0);
  EXPECT_EQ(a.componentwise[0], 14.0);
  EXPECT_EQ(a.backward_error[0], 1.0 / 9.0);
  EXPECT_EQ(a.error[0], 0.5 / 1.5);
  EXPECT_EQ(a.correct_digits, (std::vector<std::int32_t>{8, 0}));
  EXPECT_EQ(a.correctly_rounded, (std::vector<float>{1, 1}));
  EXPECT_EQ(a.from_inverse, std::nullopt);
  EXPECT_EQ(a.estimated_bound[0], std::nullopt);
  EXPECT_EQ(a.guaranteed_bound[0], std::nullopt);
  // The inverse alone is the result: not finite, no figures.
  f.m = 0;
  EXPECT_EQ(f.assess().kind, Kind::not_finite);
  // A singular result is not read: only the stored system counts.
  Fixture g(2, 1);
  g.rows(g.A, {{1, 2}, {2, 4}});
  g.rows(g.x, {{nan}, {nan}});
  EXPECT_EQ(g.assess(true).kind, Kind::exactly_singular);
}

// A line per constant vector (one for the inverse alone), null for every
// figure a kind of result does not have, and the status that says why.
TEST(JsonLines, NullWhereAFigureDoesNotExist) {
  struct Case {
    const char* name;
    Fixture fixture;
    bool singular;
    std::vector<std::string> parts;
  };
  Fixture overflowed = small_system();
  overflowed.rows(overflowed.x, {{1}, {1.5f}});
  overflowed.X[1] = std::numeric_limits<float>::infinity();
  Fixture lost(2, 1);
  lost.rows(lost.A, {{3, 1}, {1, 1.0f / 3.0f}});
  lost.rows(lost.B, {{4}, {1.0f + 1.0f / 3.0f}});
  Fixture rank(2, 2);
  rank.rows(rank.A, {{1, 2}, {2, 4}});
  Fixture inverse = small_system();
  inverse.m = 0;
  const Case cases[] = {
      {"inverse overflowed",
       overflowed,
       false,
       {"{\"program\":\"velm4\",\"system\":7,\"order\":2,\"vector\":1,\"status\":\"solved\",\"rank\":null,"
        "\"condition\":9,\"from_inverse\":null,\"componentwise_condition\":14,",
        "\"estimated_bound\":null,\"guaranteed_bound\":null,\"error\":0.3333333333333333,",
        "\"solution\":[1,1.5],\"correctly_rounded_solution\":[1,1],\"correct_digits\":[8,0]}\n"}},
      {"singular in single precision only",
       lost,
       true,
       {"\"status\":\"singular_in_single\",\"rank\":null,\"condition\":536870912,\"from_inverse\":null,",
        "\"ill_conditioned\":true,\"backward_error\":null,", "\"solution\":null,"}},
      {"exactly singular, two vectors",
       rank,
       true,
       {"\"vector\":1,\"status\":\"exactly_singular\",\"rank\":1,\"condition\":null,",
        "\"vector\":2,\"status\":\"exactly_singular\",\"rank\":1,"}},
      {"the inverse alone",
       inverse,
       false,
       {"\"vector\":null,", "\"error\":0,\"residual\":0,\"inverse\":[[1,-1],[-1,2]],",
        "\"correct_digits\":[[8,8],[8,8]]}\n"}},
  };
  for (const Case& c : cases) {
    const Fixture& f = c.fixture;
    std::string out;
    const StoredSystem system{f.n, f.m, f.leading, f.A, f.B, f.X, f.x};
    append_json_lines(out, {"velm4", 7, std::nullopt}, system, assess(system, c.singular));
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), std::max(f.m, 1)) << c.name;
    for (const std::string& part : c.parts)
      EXPECT_NE(out.find(part), std::string::npos) << c.name << ": " << part << "\n" << out;
  }
}

TEST(DistanceFromOnes, IsTheLargestDeviation) {
  const float x[] = {1.0f, 0.75f, 1.125f, 1.0f};
  EXPECT_EQ(distance_from_ones(x, 4), 0.25);
}

}  // namespace
}  // namespace accuracy

namespace accuracy {
namespace {

int count(const std::string& svg, const std::string& what) {
  int n = 0;
  for (std::size_t at = svg.find(what); at != std::string::npos; at = svg.find(what, at + 1)) ++n;
  return n;
}

// A line breaks where an order has no figures or a value cannot stand on a
// logarithmic axis (none, 0, an infinity); every point that stands has its
// marker, and so has every series in the legend.
TEST(Plot, GapsWhereAValueCannotBeDrawn) {
  constexpr int series = 9;
  std::vector<OrderFigures> orders;
  for (int n = 2; n <= 8; ++n)
    orders.push_back({n, true, 1e3 * n, 1e4 * n, 2e3 * n, 1e2 * n, 1e-8, 1e-2, 1e-3, 1e-3, 1e-2, 3});
  EXPECT_EQ(count(plot_svg(orders), "<polyline"), series);
  EXPECT_EQ(count(plot_svg(orders), "<path"), series * 7 + series);
  orders[2].figures = false;                                                    // every series breaks at order 4
  orders[0].backward_error = 0.0;                                               // one point less, no break
  orders[4].error = std::numeric_limits<double>::infinity();                    // the error breaks again at 6
  for (int k = 5; k < 7; ++k) orders[std::size_t(k)].guaranteed_bound.reset();  // ends early
  const std::string svg = plot_svg(orders);
  EXPECT_EQ(count(svg, "<polyline"), series * 2 + 1);
  EXPECT_EQ(count(svg, "<path"), series * 6 - 1 - 1 - 2 + series);
  EXPECT_NE(svg.find("orders 2 to 8"), std::string::npos);
  EXPECT_EQ(svg.find("nan"), std::string::npos);
  EXPECT_EQ(svg.find("inf"), std::string::npos);
}

}  // namespace
}  // namespace accuracy
