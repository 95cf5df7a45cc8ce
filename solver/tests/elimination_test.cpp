// SPDX-License-Identifier: MIT
// The vectorised elimination of every instruction set against the scalar
// elimination on the x87 unit (scalar_reference.h), bit for bit: the
// inverse, the solutions, the pivot bookkeeping and what a singular matrix
// leaves behind, on random systems of many orders and shapes, the Hilbert
// systems of VELM5 and systems whose reduction meets a midpoint.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "solver/column_major.h"
#include "solver/elimination.h"
#include "solver/scalar_reference.h"
#include "solver/tests/lane_kernels.h"

namespace {

using solver::tests::Kernels;
using solver::tests::lane_kernels;

// Cells outside the leading blocks hold a signalling NaN of their own, which
// both eliminations must leave as it is.
constexpr std::uint32_t guard(std::size_t cell) { return 0x7FA0'0000u | std::uint32_t(cell); }

// One call's arrays, all with leading dimension ndim.
struct Arrays {
  Arrays(std::int32_t n, std::int32_t ndim, std::int32_t m)
      : n(n),
        ndim(ndim),
        m(m),
        a(std::size_t(ndim * ndim)),
        b(std::size_t(ndim * std::max(m, 1))),
        iw(std::size_t(ndim * 3)) {
    for (std::size_t k = 0; k < a.size(); ++k) a[k] = std::bit_cast<float>(guard(k));
    for (std::size_t k = 0; k < b.size(); ++k) b[k] = std::bit_cast<float>(guard(k));
    for (std::size_t k = 0; k < iw.size(); ++k) iw[k] = -7;
  }
  float& A(std::int32_t i, std::int32_t j) { return a[std::size_t(solver::ColumnMajor{ndim}(i, j))]; }
  float& B(std::int32_t i, std::int32_t l) { return b[std::size_t(solver::ColumnMajor{ndim}(i, l))]; }

  std::int32_t n, ndim, m;
  std::vector<float> a, b;
  std::vector<std::int32_t> iw;
};

// Equal bits, or both not a number inside the leading block (sign and
// payload of a NaN are free there).
bool same(float expected, float actual, bool inside) {
  if (inside && std::isnan(expected)) return std::isnan(actual);
  return std::bit_cast<std::uint32_t>(expected) == std::bit_cast<std::uint32_t>(actual);
}

// Runs both eliminations on copies of `system` and reports every cell that
// differs.
void expect_same_as_reference(const Kernels& kernels, const Arrays& system, const std::string& what) {
  Arrays reference = system;
  Arrays lanes = system;
  const bool regular = solver::eliminate_scalar(reference.a.data(), reference.b.data(), reference.iw.data(), system.n,
                                                system.ndim, system.m);
  const bool lanes_regular =
      kernels.exact(lanes.a.data(), lanes.b.data(), lanes.iw.data(), system.n, system.ndim, system.m);
  ASSERT_EQ(regular, lanes_regular) << what;
  int differences = 0;
  auto compare = [&](const std::vector<float>& expected, const std::vector<float>& actual, std::int32_t columns,
                     const char* name) {
    for (std::size_t k = 0; k < expected.size(); ++k) {
      const bool inside = std::int32_t(k) % system.ndim < system.n && std::int32_t(k) / system.ndim < columns;
      if (!same(expected[k], actual[k], inside) && ++differences <= 5)
        ADD_FAILURE() << what << ": " << name << " cell " << k << ": reference " << std::hexfloat << expected[k]
                      << ", lanes " << actual[k];
    }
  };
  compare(reference.a, lanes.a, system.n, "A");
  compare(reference.b, lanes.b, system.m, "B");
  EXPECT_EQ(reference.iw, lanes.iw) << what;
}

// The kinds of random systems: dense and well-conditioned; small integers,
// with many equal magnitudes, zeros and singular matrices; and dense values
// among which some are infinite, not a number, subnormal or zero.
enum class Kind { dense, small_integers, special_values };

Arrays random_system(Kind kind, std::int32_t n, std::int32_t ndim, std::int32_t m, std::mt19937& random) {
  Arrays s(n, ndim, m);
  std::uniform_real_distribution<float> value(-1.0f, 1.0f);
  std::uniform_int_distribution<int> small(-2, 2);
  const float specials[] = {std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN(),
                            0x1p-140f,
                            -0.0f,
                            0x1p+100f};
  auto element = [&]() -> float {
    switch (kind) {
      case Kind::dense: return value(random);
      case Kind::small_integers: return float(small(random));
      case Kind::special_values: return random() % 16 == 0 ? specials[random() % 6] : value(random);
    }
    return 0.0f;
  };
  for (std::int32_t j = 1; j <= n; ++j)
    for (std::int32_t i = 1; i <= n; ++i)
      s.A(i, j) = element() + (kind == Kind::dense && i == (j * 7) % n + 1 ? 4.0f : 0.0f);
  for (std::int32_t l = 1; l <= m; ++l)
    for (std::int32_t i = 1; i <= n; ++i) s.B(i, l) = element();
  return s;
}

TEST(Elimination, MatchesTheScalarX87EliminationOnRandomSystems) {
  for (const auto& [name, kernels] : lane_kernels()) {
    std::mt19937 random(20261222);
    for (Kind kind : {Kind::dense, Kind::small_integers, Kind::special_values}) {
      for (std::int32_t n = 1; n <= 40; ++n) {
        for (std::int32_t extra_rows : {0, 3}) {
          for (std::int32_t m = 0; m <= 3; ++m) {
            const Arrays system = random_system(kind, n, n + extra_rows, m, random);
            expect_same_as_reference(*kernels, system,
                                     std::string(name) + ", kind " + std::to_string(int(kind)) + ", order " +
                                         std::to_string(n) + ", rows " + std::to_string(n + extra_rows) + ", M " +
                                         std::to_string(m));
          }
        }
      }
    }
  }
}

// VELM5's systems: the Hilbert matrix of every order up to 32, rounded to
// single precision, and right-hand sides that are the single-precision sums
// of its rows, in arrays of 32 rows.
TEST(Elimination, MatchesTheScalarX87EliminationOnTheHilbertSystems) {
  for (const auto& [name, kernels] : lane_kernels()) {
    for (std::int32_t n = 2; n <= 32; ++n) {
      Arrays system(n, 32, 1);
      for (std::int32_t i = 1; i <= n; ++i) {
        float sum = 0.0f;
        for (std::int32_t j = 1; j <= n; ++j) {
          system.A(i, j) = 1.0f / float(i + j - 1);
          sum = sum + system.A(i, j);
        }
        system.B(i, 1) = sum;
      }
      expect_same_as_reference(*kernels, system, std::string(name) + ", Hilbert order " + std::to_string(n));
    }
  }
}

// ((4, 4x), (d, a)): the pivot 4 divides row 1 exactly, and the reduction of
// A(2, 2) is a - d * x, where these operands meet a single-precision
// midpoint; x87, double, fmaf and plain float give different results among
// them (extended_test.cpp).
//
// In the last two, d and x are near 2^-72 and their product lies a unit of
// its 48th bit off an odd multiple of 2^-150, so that a - d * x with a just
// above 2^-126 is that far from a midpoint of spacing 2^-149: the 64-bit
// step lands on the midpoint and ties to even, a single rounding (fmaf)
// goes to the other side, and the fused lanes' check cannot tell the two
// apart there. Only the step's test of its smallest multiplier and pivot
// row element (a product below 2^-140) keeps it from the fused rule.
TEST(Elimination, ReductionThroughAMidpointMatchesTheScalarX87Elimination) {
  struct Operands {
    float a, d, x, extended;
  };
  const Operands cases[] = {
      {0x1p-70f, 3.0f, 0x1.555552p-2f, -0x1.fffffcp-1f},                  // the tie stays on the midpoint
      {0x1p-64f, 3.0f, 0x1.555552p-2f, -0x1.fffffap-1f},                  // the lost part decides
      {0x1.8p-126f, 0x1.40bc7ep-72f, 0x1.eedc82p-72f, 0x1.7fff64p-126f},  // fmaf rounds up
      {0x1.8p-126f, 0x1.e4be32p-72f, 0x1.fd1a52p-72f, 0x1.7fff1p-126f},   // fmaf rounds down
  };
  for (const auto& [name, kernels] : lane_kernels()) {
    for (const Operands& o : cases) {
      for (std::int32_t ndim : {2, 8, 9}) {
        Arrays system(2, ndim, 1);
        system.A(1, 1) = 4.0f;
        system.A(1, 2) = 4.0f * o.x;
        system.A(2, 1) = o.d;
        system.A(2, 2) = o.a;
        system.B(1, 1) = 4.0f;
        system.B(2, 1) = o.a;
        expect_same_as_reference(*kernels, system, std::string(name) + ", rows " + std::to_string(ndim));
      }
      // What the first step leaves in A(2, 2), the update itself.
      float a = o.a;
      kernels->exact_update(&a, &o.d, &o.x, 1);
      EXPECT_EQ(std::bit_cast<std::uint32_t>(a), std::bit_cast<std::uint32_t>(o.extended)) << name;
    }
  }
}

}  // namespace
