// SPDX-License-Identifier: MIT
// GAUSSJ and SWAP: pivot order, interchanges, unscrambling, the singular
// record, and that the solver stays inside the blocks it is given.
#include "solver/gaussj.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "records/records.h"
#include "tests/support/scripted_platform.h"

namespace {

using solver::Logical;
using solver::logical_false;
using solver::logical_true;
using solver::SWAP;

// The statement number of the singular record in these calls (VELM3's).
constexpr auto GAUSSJ = solver::GAUSSJ<365>;

constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
const std::string singular_record = "\r\nERROR -- MATRIX IS SINGULAR";

// Cells the solver must not touch hold these, different in every cell: a
// signalling NaN, which no arithmetic produces, and an integer that no pivot
// index can be.
constexpr std::uint32_t guard_real(std::size_t cell) { return 0x7FA0'0000u | std::uint32_t(cell); }
constexpr std::int32_t guard_integer(std::size_t cell) { return 0x5A5A'0000 + std::int32_t(cell); }
constexpr std::ptrdiff_t margin = 8;  // guard cells before and after each array

// What the record layer sent to standard output while `body` ran.
template <class Body>
std::string capture_stdout(Body&& body) {
  velm::test::ScriptedPlatform system;
  body();
  return system.output.bytes;
}

// The caller's arrays of one call, column by column with `ndim` rows, with
// guard cells around them and in every cell beyond the leading blocks.
struct Arrays {
  Arrays(std::int32_t ndim, std::int32_t b_columns)
      : ndim(ndim),
        b_columns(b_columns),
        a(std::size_t(ndim * ndim + 2 * margin)),
        b(std::size_t(ndim * b_columns + 2 * margin)),
        iw(std::size_t(ndim * 3 + 2 * margin)) {
    for (std::size_t k = 0; k < a.size(); ++k) a[k] = std::bit_cast<float>(guard_real(k));
    for (std::size_t k = 0; k < b.size(); ++k) b[k] = std::bit_cast<float>(guard_real(k));
    for (std::size_t k = 0; k < iw.size(); ++k) iw[k] = guard_integer(k);
  }

  float* A() { return a.data() + margin; }
  float* B() { return b.data() + margin; }
  std::int32_t* IW() { return iw.data() + margin; }
  // Element (i, j), counted from 1.
  float& A(std::int32_t i, std::int32_t j) { return A()[(j - 1) * ndim + (i - 1)]; }
  float& B(std::int32_t i, std::int32_t l) { return B()[(l - 1) * ndim + (i - 1)]; }
  std::int32_t& IW(std::int32_t i, std::int32_t col) { return IW()[(col - 1) * ndim + (i - 1)]; }

  // Fails the test for every guard cell that changed, given the blocks the
  // solver may use: n rows of n columns of A, m columns of B, 3 of IW.
  void expect_guards_kept(std::int32_t n, std::int32_t m) const {
    n = std::max(n, 0);
    m = std::max(m, 0);
    auto inside = [&](std::ptrdiff_t cell, std::int32_t columns) {
      const std::ptrdiff_t k = cell - margin;
      return k >= 0 && k < std::ptrdiff_t(ndim) * columns && k % ndim < n && k / ndim < columns;
    };
    for (std::size_t k = 0; k < a.size(); ++k) {
      if (!inside(std::ptrdiff_t(k), n)) {
        EXPECT_EQ(std::bit_cast<std::uint32_t>(a[k]), guard_real(k)) << "A cell " << k;
      }
    }
    for (std::size_t k = 0; k < b.size(); ++k) {
      if (!inside(std::ptrdiff_t(k), m)) {
        EXPECT_EQ(std::bit_cast<std::uint32_t>(b[k]), guard_real(k)) << "B cell " << k;
      }
    }
    for (std::size_t k = 0; k < iw.size(); ++k) {
      if (!inside(std::ptrdiff_t(k), 3)) {
        EXPECT_EQ(iw[k], guard_integer(k)) << "IW cell " << k;
      }
    }
  }

  std::int32_t ndim;
  std::int32_t b_columns;
  std::vector<float> a;
  std::vector<float> b;
  std::vector<std::int32_t> iw;
};

// Equal bits, or both not a number.
::testing::AssertionResult same_real(float expected, float actual) {
  if (std::isnan(expected) ? std::isnan(actual)
                           : std::bit_cast<std::uint32_t>(expected) == std::bit_cast<std::uint32_t>(actual))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "expected " << std::hexfloat << expected << ", got " << actual;
}

struct Case {
  const char* name;
  std::int32_t n;
  std::int32_t m;
  std::vector<float> a;  // row by row
  std::vector<float> b;  // column by column
  bool singular;
  std::string written;
  // Regular return only:
  std::vector<float> inverse;   // row by row
  std::vector<float> solution;  // column by column
  std::vector<std::int32_t> pivot_rows;
  std::vector<std::int32_t> pivot_columns;
};

// Expected values are exact: the nearest floats where the values are
// decimals (0.2, 0.4), the signs of zeros as the elimination leaves them.
const Case cases[] = {
    {"order zero does nothing", 0, 1, {}, {}, false, "", {}, {}, {}, {}},
    {"negative order does nothing", -3, 1, {}, {}, false, "", {}, {}, {}, {}},
    {"order one", 1, 1, {4}, {2}, false, "", {0.25f}, {0.5f}, {1}, {1}},
    {"order one, zero", 1, 1, {0}, {1}, true, singular_record, {}, {}, {}, {}},
    {"no right-hand side", 2, 0, {2, 1, 1, 1}, {}, false, "", {1, -1, -1, 2}, {}, {1, 2}, {1, 2}},
    {"equal magnitudes, all alike",
     2,
     1,
     {1, 1, 1, -1},
     {2, 0},
     false,
     "",
     {0.5f, 0.5f, 0.5f, -0.5f},
     {1, 1},
     {1, 2},
     {1, 2}},
    {"equal magnitudes in different places",
     2,
     1,
     {1, -2, 2, 1},
     {0, 5},
     false,
     "",
     {0x1.99999ap-3f, 0x1.99999ap-2f, -0x1.99999ap-2f, 0x1.99999ap-3f},
     {2, 1},
     {1, 1},
     {2, 1}},
    {"zero column", 2, 1, {1, 0, 2, 0}, {1, 1}, true, singular_record, {}, {}, {}, {}},
    {"exact cancellation", 2, 1, {2, 1, 1, 1}, {2, 1}, false, "", {1, -1, -1, 2}, {1, +0.0f}, {1, 2}, {1, 2}},
    {"unscrambling",
     3,
     1,
     {0, 2, 1, 1, 0, 0, 3, 0, 1},
     {1, 2, 3},
     false,
     "",
     {+0.0f, 1, +0.0f, 0.5f, 1.5f, -0.5f, -0.0f, -3, 1},
     {2, 2, -3},
     {3, 3, 3},
     {1, 2, 3}},
    {"singular found late", 2, 1, {1, 2, 2, 4}, {1, 1}, true, singular_record, {}, {}, {}, {}},
    {"two right-hand sides",
     2,
     2,
     {2, 1, 1, 1},
     {2, 1, 3, 2},
     false,
     "",
     {1, -1, -1, 2},
     {1, +0.0f, 1, 1},
     {1, 2},
     {1, 2}},
    // A(2,2) - d * A(1,2) is 1 - 0.1f * 0.3f: 0x1.f0a3d6p-1 in extended
    // precision, 0x1.f0a3d8p-1 in plain float, which changes every result.
    {"reduction in extended precision",
     2,
     1,
     {4, 0x1.333334p+0f, 0x1.99999ap-4f, 1},
     {1, 1},
     false,
     "",
     {0x1.07eae4p-2f, -0x1.3cb378p-2f, -0x1.a644a0p-6f, 0x1.07eae4p+0f},
     {-0x1.a644b4p-5f, 0x1.0151d2p+0f},
     {1, 2},
     {1, 2}},
    // An infinite pivot normalises its row to zeros.
    {"infinite pivot", 2, 1, {2, inf, 1, 1}, {3, 4}, false, "", {+0.0f, 1, +0.0f, +0.0f}, {4, +0.0f}, {1, 1}, {2, 1}},
    {"NaN is never a pivot", 2, 1, {nan, 1, 1, 0}, {1, 1}, true, singular_record, {}, {}, {}, {}},
    {"NaN left as the only candidate", 2, 1, {1, 2, 3, nan}, {1, 1}, true, singular_record, {}, {}, {}, {}},
    {"NaN in a right-hand side propagates",
     2,
     1,
     {1, 0, 0, 1},
     {nan, 1},
     false,
     "",
     {1, 0, 0, 1},
     {nan, nan},
     {1, 2},
     {1, 2}},
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class GaussjCase : public ::testing::TestWithParam<Case> {};

TEST_P(GaussjCase, SolvesInvertsOrReportsSingular) {
  const Case& c = GetParam();
  const std::int32_t ndim = std::max(c.n, 0) + 2;
  Arrays arrays(ndim, std::max(c.m, 0) + 1);
  for (std::int32_t i = 1; i <= c.n; ++i) {
    for (std::int32_t j = 1; j <= c.n; ++j) arrays.A(i, j) = c.a[std::size_t((i - 1) * c.n + (j - 1))];
    for (std::int32_t l = 1; l <= c.m; ++l) arrays.B(i, l) = c.b[std::size_t((l - 1) * c.n + (i - 1))];
  }
  Logical sing = 0x5A;
  const std::int32_t iout = 6;

  const std::string written =
      capture_stdout([&] { GAUSSJ(arrays.A(), arrays.B(), arrays.IW(), c.n, ndim, c.m, sing, iout); });

  EXPECT_EQ(written, c.written);
  EXPECT_EQ(sing, c.singular ? logical_true : logical_false);
  if (!c.singular) {
    for (std::int32_t i = 1; i <= c.n; ++i) {
      for (std::int32_t j = 1; j <= c.n; ++j)
        EXPECT_TRUE(same_real(c.inverse[std::size_t((i - 1) * c.n + (j - 1))], arrays.A(i, j)))
            << "A(" << i << ", " << j << ")";
      for (std::int32_t l = 1; l <= c.m; ++l)
        EXPECT_TRUE(same_real(c.solution[std::size_t((l - 1) * c.n + (i - 1))], arrays.B(i, l)))
            << "B(" << i << ", " << l << ")";
      EXPECT_EQ(arrays.IW(i, 1), c.pivot_rows[std::size_t(i - 1)]) << "IW(" << i << ", 1)";
      EXPECT_EQ(arrays.IW(i, 2), c.pivot_columns[std::size_t(i - 1)]) << "IW(" << i << ", 2)";
      EXPECT_EQ(arrays.IW(i, 3), 1) << "IW(" << i << ", 3)";
    }
  }
  arrays.expect_guards_kept(c.n, c.m);
}

INSTANTIATE_TEST_SUITE_P(EdgeCases, GaussjCase, ::testing::ValuesIn(cases), [](const auto& info) {
  std::string name = info.param.name;
  for (char& ch : name)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return name;
});

// A well-conditioned system of order 7 in arrays of 8 rows, as VELM4 holds
// them, with rows shuffled so that the pivots need interchanges.
struct Order7 {
  static constexpr std::int32_t n = 7;
  static constexpr std::int32_t ndim = 8;
  float a[n][n];  // row by row
  float b[3][n];  // three right-hand sides
  Order7() {
    std::mt19937 random(20240611);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    std::int32_t order[n] = {3, 6, 0, 5, 1, 4, 2};
    for (std::int32_t i = 0; i < n; ++i)
      for (std::int32_t j = 0; j < n; ++j) a[i][j] = value(random) + (order[i] == j ? 8.0f : 0.0f);
    for (auto& column : b)
      for (float& v : column) v = value(random);
  }
  void load(Arrays& arrays, std::int32_t columns) const {
    for (std::int32_t i = 1; i <= n; ++i) {
      for (std::int32_t j = 1; j <= n; ++j) arrays.A(i, j) = a[i - 1][j - 1];
      for (std::int32_t l = 1; l <= columns; ++l) arrays.B(i, l) = b[l - 1][i - 1];
    }
  }
};

TEST(Gaussj, SeveralRightHandSidesStayInTheirBlocks) {
  const Order7 system;
  Arrays all(Order7::ndim, 4);  // one column beyond M
  system.load(all, 3);
  Logical sing = logical_true;
  const std::int32_t m = 3;
  const std::int32_t iout = 6;
  const std::string written =
      capture_stdout([&] { GAUSSJ(all.A(), all.B(), all.IW(), Order7::n, Order7::ndim, m, sing, iout); });
  ASSERT_EQ(sing, logical_false);
  EXPECT_EQ(written, "");
  all.expect_guards_kept(Order7::n, m);

  // The inverse and the solutions satisfy the system.
  for (std::int32_t i = 0; i < Order7::n; ++i) {
    for (std::int32_t k = 0; k < Order7::n; ++k) {
      double product = 0;
      for (std::int32_t j = 0; j < Order7::n; ++j) product += double(system.a[i][j]) * all.A(j + 1, k + 1);
      EXPECT_NEAR(product, i == k ? 1.0 : 0.0, 1e-5) << "(A * inverse)(" << i + 1 << ", " << k + 1 << ")";
    }
    for (std::int32_t l = 0; l < 3; ++l) {
      double lhs = 0;
      for (std::int32_t j = 0; j < Order7::n; ++j) lhs += double(system.a[i][j]) * all.B(j + 1, l + 1);
      EXPECT_NEAR(lhs, system.b[l][i], 1e-5) << "row " << i + 1 << ", right-hand side " << l + 1;
    }
  }

  // Each right-hand side is solved on its own, bit for bit, and the inverse
  // does not depend on them; the work array of the first call is reused
  // as it was left.
  Arrays one(Order7::ndim, 2);
  one.iw = all.iw;
  for (std::int32_t l = 1; l <= 3; ++l) {
    Order7 single = system;
    std::copy(std::begin(system.b[l - 1]), std::end(system.b[l - 1]), std::begin(single.b[0]));
    single.load(one, 1);
    GAUSSJ(one.A(), one.B(), one.IW(), Order7::n, Order7::ndim, 1, sing, iout);
    ASSERT_EQ(sing, logical_false);
    for (std::int32_t i = 1; i <= Order7::n; ++i) {
      EXPECT_TRUE(same_real(all.B(i, l), one.B(i, 1))) << "B(" << i << ", " << l << ")";
      for (std::int32_t j = 1; j <= Order7::n; ++j) EXPECT_TRUE(same_real(all.A(i, j), one.A(i, j)));
    }
  }
}

TEST(Gaussj, FailedSingularRecordNamesGaussjAndItsStatement) {
  // With standard output refusing, the record's write fails and the run
  // ends with the failure report for the solver's statement.
  velm::test::ScriptedPlatform system;
  system.output.plan = velm::test::from_call(1, velm::test::WriteStep::refused());
  const std::optional<int> end = velm::test::ScriptedPlatform::run([] {
    records::Routine self{"TESTMAIN"};
    float a[1] = {0};
    float b[1] = {1};
    std::int32_t iw[3];
    Logical sing;
    const std::int32_t n = 1;
    self.call(0x0002C, GAUSSJ, a, b, iw, n, n, n, sing, 6);
  });
  EXPECT_EQ(end, 255);
  EXPECT_TRUE(system.error.bytes.starts_with("\r\nError at line 365 in GAUSSJ  ")) << system.error.bytes;
  EXPECT_TRUE(system.error.bytes.ends_with("Called at TESTMAIN + 0x0002C\r\n")) << system.error.bytes;
}

TEST(Swap, ExchangesBitsExactly) {
  const float pairs[][2] = {
      {1.5f, -2.0f}, {+0.0f, -0.0f}, {inf, -inf}, {std::bit_cast<float>(guard_real(0x1234)), 0x1p-149f}};
  for (const auto& pair : pairs) {
    float x = pair[0];
    float y = pair[1];
    SWAP(x, y);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(x), std::bit_cast<std::uint32_t>(pair[1]));
    EXPECT_EQ(std::bit_cast<std::uint32_t>(y), std::bit_cast<std::uint32_t>(pair[0]));
  }
}

}  // namespace
