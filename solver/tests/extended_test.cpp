// SPDX-License-Identifier: MIT
// The extended-precision update a - d * x: known results, and the software
// rule and the solver's vector lanes of every instruction set against the x87
// unit (on x86-64; elsewhere against the software rule) on millions of
// operands.
#include "solver/extended.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "solver/elimination.h"
#include "solver/tests/lane_kernels.h"

namespace {

constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }

// Equal bits, or both not a number.
bool same(float expected, float actual) {
  return std::isnan(expected) ? std::isnan(actual) : bits(expected) == bits(actual);
}

// The evaluations that the extended one must not be confused with.
float in_double(float a, float d, float x) { return static_cast<float>(double(a) - double(d) * double(x)); }
float fused(float a, float d, float x) { return std::fma(-d, x, a); }
float plain(float a, float d, float x) {
  const float product = d * x;
  return a - product;
}

using solver::tests::Kernels;
using solver::tests::lane_kernels;

// a[k] - d[k] * x[k] through the lanes of `kernels`.
std::vector<float> through_lanes(const Kernels& kernels, std::vector<float> a, const std::vector<float>& d,
                                 const std::vector<float>& x) {
  kernels.exact_update(a.data(), d.data(), x.data(), std::int32_t(a.size()));
  return a;
}

struct Vector {
  float a, d, x;
  float extended, in_double, fused, plain;
};

// Rows found by search near single-precision midpoints and checked against
// exact rational arithmetic. Where the double or the plain float column
// differs from the extended one, the 53-bit (24-bit) evaluation sees a
// midpoint that the 64-bit one does not; where the fused column differs,
// the 64-bit rounding lands on a midpoint that the exact value misses. The
// two cannot happen to the same operands.
const Vector vectors[] = {
    // a, d, x: extended, double, fmaf, plain float
    {0x1p+0f, 0x1.99999ap-4f, 0x1.333334p-2f, 0x1.f0a3d6p-1f, 0x1.f0a3d6p-1f, 0x1.f0a3d6p-1f, 0x1.f0a3d8p-1f},
    {0x1p+0f, 0x1.555556p-2f, 0x1.8p+1f, -0x1p-25f, -0x1p-25f, -0x1p-25f, +0.0f},
    {0x1.fd2bdap-8f, 0x1.1d4116p-18f, 0x1.cb7deap-15f, 0x1.fd2bdap-8f, 0x1.fd2bd8p-8f, 0x1.fd2bdap-8f, 0x1.fd2bd8p-8f},
    {-0x1.d4f9bp-3f, -0x1.673f5ep-18f, -0x1.6cd9fcp-10f, -0x1.d4f9b2p-3f, -0x1.d4f9bp-3f, -0x1.d4f9b2p-3f,
     -0x1.d4f9bp-3f},
    {-0x1.7714cp-16f, 0x1.40500ap-22f, -0x1.99334p-19f, -0x1.7714cp-16f, -0x1.7714cp-16f, -0x1.7714bep-16f,
     -0x1.7714cp-16f},
    {-0x1.6914aap+1f, 0x1.068e76p-13f, -0x1.f336e8p-11f, -0x1.6914a8p+1f, -0x1.6914a8p+1f, -0x1.6914aap+1f,
     -0x1.6914a8p+1f},
    // A product that is itself a midpoint, 3 * 0x1.555552p-2 = 1 - 5 * 2^-25,
    // and an a far below it: 2^-65 is exactly half a unit in the 64th bit.
    {0x1p-70f, 0x1.8p+1f, 0x1.555552p-2f, -0x1.fffffcp-1f, -0x1.fffffcp-1f, -0x1.fffffap-1f, -0x1.fffffcp-1f},
    {0x1p-65f, 0x1.8p+1f, 0x1.555552p-2f, -0x1.fffffcp-1f, -0x1.fffffcp-1f, -0x1.fffffap-1f, -0x1.fffffcp-1f},
    {0x1p-64f, 0x1.8p+1f, 0x1.555552p-2f, -0x1.fffffap-1f, -0x1.fffffcp-1f, -0x1.fffffap-1f, -0x1.fffffcp-1f},
    {0x1p-60f, 0x1.8p+1f, 0x1.555552p-2f, -0x1.fffffap-1f, -0x1.fffffcp-1f, -0x1.fffffap-1f, -0x1.fffffcp-1f},
    // Subnormal results.
    {-0x1.9226p-134f, -0x1.000012p-75f, -0x1.ffffdcp-76f, -0x1.9226p-134f, -0x1.9228p-134f, -0x1.9226p-134f,
     -0x1.9226p-134f},
    {-0x1.3c4fb8p-128f, -0x1.66665ep-76f, -0x1.6db6e4p-75f, -0x1.3c4fcp-128f, -0x1.3c4fcp-128f, -0x1.3c4fb8p-128f,
     -0x1.3c4fb8p-128f},
    // A product below the subnormal range: half the smallest subnormal is a tie, to -0.
    {+0.0f, 0x1p-75f, 0x1p-75f, -0.0f, -0.0f, -0.0f, +0.0f},
    // At the overflow threshold, the midpoint between the largest float and 2^128.
    {0x1.fffffep+127f, -0x1.2b8758p+51f, 0x1.b5981ap+51f, inf, inf, 0x1.fffffep+127f, inf},
    {0x1.fffffep+127f, -0x1.1bd556p+48f, 0x1.cdcac8p+54f, 0x1.fffffep+127f, inf, 0x1.fffffep+127f, inf},
    // Signed zeros, infinities and NaNs.
    {-0.0f, 0.0f, 1.0f, -0.0f, -0.0f, -0.0f, -0.0f},
    {-0.0f, -1.0f, 0.0f, +0.0f, +0.0f, +0.0f, +0.0f},
    {1.0f, 0.5f, 2.0f, +0.0f, +0.0f, +0.0f, +0.0f},
    {inf, 1.0f, 1.0f, inf, inf, inf, inf},
    {1.0f, inf, 1.0f, -inf, -inf, -inf, -inf},
    {inf, inf, 1.0f, nan, nan, nan, nan},
    {1.0f, inf, 0.0f, nan, nan, nan, nan},
    {nan, 0.0f, 1.0f, nan, nan, nan, nan},
};

TEST(ExtendedUpdate, StoresTheExtendedResult) {
  bool double_defeated = false;
  bool fused_defeated = false;
  bool plain_defeated = false;
  for (const Vector& v : vectors) {
    SCOPED_TRACE(::testing::Message() << std::hexfloat << v.a << " - " << v.d << " * " << v.x);
    EXPECT_TRUE(same(v.extended, solver::extended_update_soft(v.a, v.d, v.x)));
    EXPECT_TRUE(same(v.extended, solver::extended_update_soft(v.a, v.d, v.x)));
#if SOLVER_EXTENDED_X87
    EXPECT_TRUE(same(v.extended, solver::extended_update_x87(v.a, v.d, v.x)));
#endif
    // The other columns are what those evaluations give here, so each row
    // shows which of them it tells apart from the extended one.
    EXPECT_TRUE(same(v.in_double, in_double(v.a, v.d, v.x)));
    EXPECT_TRUE(same(v.fused, fused(v.a, v.d, v.x)));
    EXPECT_TRUE(same(v.plain, plain(v.a, v.d, v.x)));
    double_defeated |= !same(v.extended, v.in_double);
    fused_defeated |= !same(v.extended, v.fused);
    plain_defeated |= !same(v.extended, v.plain);
  }
  EXPECT_TRUE(double_defeated && fused_defeated && plain_defeated);

  // The same rows, lane after lane, through each instruction set's vectors.
  std::vector<float> a, d, x;
  for (const Vector& v : vectors) {
    a.push_back(v.a);
    d.push_back(v.d);
    x.push_back(v.x);
  }
  for (const auto& [name, kernels] : lane_kernels()) {
    const std::vector<float> out = through_lanes(*kernels, a, d, x);
    for (std::size_t k = 0; k < out.size(); ++k)
      EXPECT_TRUE(same(vectors[k].extended, out[k])) << name << ", row " << k << ": " << std::hexfloat << out[k];
  }
}

// The case that rules out rounding a midpoint by the sign of the lost part
// alone: 3 * 0x1.555552p-2 = 1 - 5 * 2^-25 is a midpoint, and a = 2^-70 lies
// below half a unit in the 64th bit of it (2^-65), so the 64-bit difference
// stays on the midpoint and the tie goes to even, -0x1.fffffcp-1; the sign
// of the lost part (+) would give -0x1.fffffap-1, which is also the single
// rounding of the exact value (fmaf). In a vector, the lane beside ordinary
// ones.
TEST(ExtendedUpdate, TinyMinuendBesideAMidpointProductTiesToEven) {
  const float a = 0x1p-70f;
  const float d = 3.0f;
  const float x = 0x1.555552p-2f;
  const float extended = -0x1.fffffcp-1f;
  EXPECT_EQ(bits(fused(a, d, x)), bits(-0x1.fffffap-1f));
  EXPECT_EQ(bits(solver::extended_update_soft(a, d, x)), bits(extended));
#if SOLVER_EXTENDED_X87
  EXPECT_EQ(bits(solver::extended_update_x87(a, d, x)), bits(extended));
#endif
  for (const auto& [name, kernels] : lane_kernels()) {
    for (std::size_t lane = 0; lane < 8; ++lane) {
      std::vector<float> as(8, 1.0f), ds(8, 0.25f), xs(8, 0.5f);
      as[lane] = a;
      ds[lane] = d;
      xs[lane] = x;
      const std::vector<float> out = through_lanes(*kernels, as, ds, xs);
      EXPECT_EQ(bits(out[lane]), bits(extended)) << name << ", lane " << lane;
      EXPECT_EQ(out[(lane + 1) % 8], 0.875f) << name;
    }
  }
}

// A float from its sign, unbiased exponent and 23 fraction bits (exponent
// -127 gives a subnormal or zero).
float make_float(bool negative, int exponent, std::uint32_t fraction) {
  return std::bit_cast<float>((negative ? 0x8000'0000u : 0u) | (std::uint32_t(exponent + 127) << 23) |
                              (fraction & 0x7F'FFFFu));
}

// Under emulation (other CPUs than x86-64) a tenth of the operands.
constexpr int operands(int count) { return SOLVER_EXTENDED_X87 ? count : count / 10; }

// Holds the software rule (on x86-64) and the vector lanes of every
// instruction set against the reference, the x87 unit where there is one
// and the software rule elsewhere; operand triples go in batches.
class EveryPath : public ::testing::Test {
 protected:
  void SetUp() override {
#if SOLVER_EXTENDED_X87
    // The x87 path is only the reference with 64-bit precision control and
    // rounding to nearest, as the record layer's start-up sets them.
    std::uint16_t control;
    __asm__ volatile("fnstcw %0" : "=m"(control));
    ASSERT_EQ((control >> 8) & 3, 3) << "x87 precision control";
    ASSERT_EQ((control >> 10) & 3, 0) << "x87 rounding control";
#endif
  }

  void check(float a, float d, float x) {
    a_.push_back(a);
    d_.push_back(d);
    x_.push_back(x);
    if (a_.size() == 4096) flush();
  }

  void flush() {
    std::vector<float> reference(a_.size());
    for (std::size_t k = 0; k < a_.size(); ++k) {
#if SOLVER_EXTENDED_X87
      reference[k] = solver::extended_update_x87(a_[k], d_[k], x_[k]);
      compare("software", k, reference[k], solver::extended_update_soft(a_[k], d_[k], x_[k]));
#else
      reference[k] = solver::extended_update_soft(a_[k], d_[k], x_[k]);
#endif
    }
    for (const auto& [name, kernels] : lane_kernels()) {
      const std::vector<float> out = through_lanes(*kernels, a_, d_, x_);
      for (std::size_t k = 0; k < out.size(); ++k) compare(name, k, reference[k], out[k]);
    }
    count_ += long(a_.size());
    a_.clear();
    d_.clear();
    x_.clear();
  }

  // Stops reporting after a few differences.
  void compare(const char* path, std::size_t k, float reference, float result) {
    if (same(reference, result)) return;
    if (++failures_ <= 10)
      ADD_FAILURE() << path << ": " << std::hexfloat << a_[k] << " - " << d_[k] << " * " << x_[k] << ": reference "
                    << reference << ", got " << result;
  }

  void TearDown() override {
    flush();
    EXPECT_EQ(failures_, 0) << "of " << count_ << " operand triples";
  }

  std::mt19937_64 random_{0x5EED'0001};
  std::vector<float> a_, d_, x_;
  long count_ = 0;
  long failures_ = 0;
};

TEST_F(EveryPath, MatchesTheReferenceOnRandomOperands) {
  // Any bit patterns: every exponent, subnormals, infinities and NaNs.
  for (int k = 0; k < operands(3'000'000); ++k) {
    const std::uint64_t r = random_();
    check(std::bit_cast<float>(std::uint32_t(r)), std::bit_cast<float>(std::uint32_t(r >> 32)),
          std::bit_cast<float>(std::uint32_t(random_())));
  }
  // Operands of nearby magnitudes, where the product cancels much of a.
  std::uniform_int_distribution<int> near(-12, 12);
  for (int k = 0; k < operands(3'000'000); ++k) {
    const std::uint64_t r = random_();
    const int e = near(random_);
    const float a = make_float(r & 1, e, std::uint32_t(r >> 1));
    const float d = make_float(r & 2, near(random_), std::uint32_t(r >> 24));
    const float x = (k & 1) ? make_float(r & 4, e - std::ilogb(d), std::uint32_t(r >> 40))
                            // x close to a / d: heavy cancellation
                            : std::bit_cast<float>(bits(a / d) + std::uint32_t(near(random_) / 4));
    check(a, d, x);
  }
}

// Operands whose exact a - d * x falls next to a midpoint between two floats.
//
// Either d * x sits close to half a unit of a's last place:
// (2^k - 1)(2^k + 1) = 2^2k - 1 gives an offset of exactly one unit of the
// product's last bit, any power of two; pairs D * X = 2^47 + r with small r,
// found among all 24-bit D, give offsets of r units that look like any data.
// Or d * x is itself a midpoint (3 times an odd X, 25 bits) and a is tiny
// beside it.
class NearMidpoints : public EveryPath {
 protected:
  struct Product {
    std::uint32_t D, X;
    int scale;  // D * X = 2^scale - offset, roughly
  };

  static std::vector<Product> products() {
    std::vector<Product> list;
    for (int k = 1; k <= 23; ++k) list.push_back({(1u << k) - 1, (1u << k) + 1, 2 * k});
    const std::int64_t target = std::int64_t(1) << 47;
    for (std::int64_t D = 1 << 23; D < (1 << 24); ++D) {
      const std::int64_t X = (target + D / 2) / D;
      const std::int64_t r = D * X - target;
      if (X < (1 << 24) && r >= -600 && r <= 600) list.push_back({std::uint32_t(D), std::uint32_t(X), 47});
    }
    return list;
  }

  // a - d * x where d * x is about half a unit of a's last place (times
  // 2^shift); the sign of d chooses the midpoint above or below a.
  void check_near(float a, const Product& p, int shift, bool negate) {
    const int a_unit = std::max(std::ilogb(a), -126) - 23;
    const int exponent = a_unit - 1 + shift - p.scale;  // of the product's last bit
    const int dx = exponent / 2 + int(random_() % 5) - 2;
    const float d = std::ldexp(float(p.D), dx);
    const float x = std::ldexp(float(p.X), exponent - dx);
    if (d == 0 || x == 0 || std::isinf(d) || std::isinf(x)) return;
    check(a, negate ? -d : d, x);
  }
};

TEST_F(NearMidpoints, EveryPathMatchesTheReference) {
  // A midpoint product and a small a, from far below half a unit in the
  // 64th bit of the result to beyond half a unit in the 53rd.
  std::uniform_int_distribution<int> product_exponent(-120, 120);
  for (int k = 0; k < operands(1'000'000); ++k) {
    const std::uint64_t r = random_();
    const std::uint32_t X = 0x55'5557u + 2 * std::uint32_t((r >> 8) % 0x2A'AAAAu);  // odd; 3X has 25 bits
    const int e = product_exponent(random_);                                        // d * x is about 2^(e + 24)
    const float d = std::ldexp(3.0f, e / 2);
    const float x = std::ldexp((r & 1) ? -float(X) : float(X), e - e / 2);
    const float fraction = (r & 4) ? 1.0f : 1.0f + float(std::uint32_t(r >> 41)) * 0x1p-23f;
    const int below = int((r >> 32) % 56);  // a is about 2^(e - below); 2^(e - 40) is half a 64th-bit unit
    const float a = std::ldexp((r & 2) ? -fraction : fraction, e - below);
    check(a, d, x);
  }

  const std::vector<Product> list = products();
  ASSERT_GT(list.size(), 100u);
  std::uniform_int_distribution<int> normal(-126, 127);
  for (int k = 0; k < operands(2'000'000); ++k) {
    const std::uint64_t r = random_();
    const Product& p = list[std::size_t(r % list.size())];
    float a;
    switch ((r >> 20) % 5) {
      case 0: a = make_float(r & (1u << 23), -127, std::uint32_t(r >> 24) >> (r >> 56) % 23); break;  // subnormal
      case 1: a = make_float(r & (1u << 23), 127, 0x7F'FFFFu - std::uint32_t(r >> 24) % 4); break;    // near overflow
      case 2: a = make_float(r & (1u << 23), normal(random_), 0); break;                              // a power of two
      default: a = make_float(r & (1u << 23), normal(random_), std::uint32_t(r >> 24)); break;
    }
    if (a == 0) continue;
    const int shift = int((r >> 30) % 4) - 1;  // also the grid of the binade below, and a float itself
    check_near(a, p, shift, (r >> 35) & 1);
  }
}

// A product k units of its last bit beside a midpoint, D * X = 2^47 + 2^23
// + k, and a tiny minuend that takes the k units back but for a part at,
// within or beyond half a unit in the 64th bit: the 64-bit step lands on the
// midpoint or leaves it. Beside the product, the minuend is too small for
// the vector lanes' residual to be exact (it is off by k units in 2^23 of
// half the gap), so this is where their margin is needed. Each case has a
// vector to itself, beside ordinary lanes that need no care, so that no
// other lane's case sends it down the careful path.
TEST_F(EveryPath, TinyMinuendBesideANearMidpointProduct) {
  auto check_alone = [&](float a, float d, float x) {
    check(a, d, x);
    for (int lane = 1; lane < 8; ++lane) check(1.0f, 0.5f, 0.25f);
  };
  constexpr std::int64_t midpoint = (std::int64_t(1) << 47) + (1 << 23);
  int found = 0;
  for (std::int64_t D = 1 << 23; D < (1 << 24); ++D) {
    const std::int64_t X = midpoint / D + 1;
    const std::int64_t k = D * X - midpoint;
    if (X >= (1 << 24) || k < 1 || k >= 32) continue;
    ++found;
    for (int scale : {-100, -40, 0, 30}) {
      const float d = std::ldexp(float(D), scale / 2);
      const float x = std::ldexp(float(X), scale - scale / 2);
      for (int part : {-19, -18, -17, -16}) {  // 2^(scale - 17) is half a unit in the 64th bit
        for (float side : {-1.0f, 1.0f}) {
          const float a = std::ldexp(float(k) + side * std::ldexp(1.0f, part), scale);  // 24 bits at most
          check_alone(a, d, x);
          check_alone(-a, -d, x);
        }
      }
    }
  }
  EXPECT_GE(found, 5);
}

}  // namespace
