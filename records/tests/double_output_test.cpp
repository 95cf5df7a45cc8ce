// SPDX-License-Identifier: MIT
// The output item for a double-precision real: the rules of a float's
// field, with the range and the digits of a double.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>
#include <string>

#include "records/conversions/real_output.h"

namespace records {
namespace {

template <class Real>
std::string field(Real value, RealLayout layout, int width, int decimals, int scale) {
  std::string text(std::size_t(width), '#');
  convert_real(value, {layout, width, decimals, scale}, std::span(text));
  return text;
}

TEST(DoubleOutput, BeyondSinglePrecisionRangeStaysANumber) {
  struct Case {
    double value;
    const char* expected;  // under 1PE12.4
  };
  const Case cases[] = {
      {1.3571e47, "  1.3571E+47"}, {-3.40282347e39, " -3.4028E+39"}, {1e100, "  1.0000+100"},
      {1.5e-300, "  1.5000-300"},  {1e308, "  1.0000+308"},          {0.0, "  0.0000E-01"},
  };
  for (const Case& c : cases) EXPECT_EQ(field(c.value, RealLayout::exponent, 12, 4, 1), c.expected) << c.value;
}

// 1/3 in double precision: its 18 digits, then zeros.
TEST(DoubleOutput, ShowsEighteenDigitsOfTheDouble) {
  EXPECT_EQ(field(1.0 / 3.0, RealLayout::exponent, 30, 20, 1), "    3.33333333333333315000E-01");
  EXPECT_EQ(field(1.0 / 3.0, RealLayout::fixed, 24, 20, 0), "  0.33333333333333331500");
}

TEST(DoubleOutput, AWidenedFloatGetsTheFloatsField) {
  std::mt19937 random(64);
  for (int k = 0; k < 20000; ++k) {
    const float value = std::bit_cast<float>(std::uint32_t(random()));
    for (RealLayout layout : {RealLayout::exponent, RealLayout::fixed}) {
      const int scale = layout == RealLayout::exponent ? 1 : 0;
      ASSERT_EQ(field(double(value), layout, 12, 4, scale), field(value, layout, 12, 4, scale)) << value;
    }
  }
}

}  // namespace
}  // namespace records
