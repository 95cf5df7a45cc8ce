// SPDX-License-Identifier: MIT
#include "records/conversions/real_output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "records/base/bit_cast.h"
#include "records/conversions/real_digits.h"
#include "records/reference/real_reference.h"

namespace records {
namespace {

// Checks the fields that convert_real writes for float values under F and E descriptors, together
// with the two steps beneath them, decimal_digits and round_to_kept. Tables of worked fields go
// through expect_fields to convert, which runs the conversion inside a guarded buffer and hands
// back the field as text. The comparison tests start from bit patterns instead: compare sets both
// the 18 digits and the converted fields against the reference namespace and returns a mismatch
// count, which the tests add up. Their generators have fixed seeds, so a failing value comes up
// again on the next run.
constexpr int guard = 8;

// The field convert_real writes, checked for writes outside it.
std::string convert(float value, char layout, int width, int decimals, int scale) {
  // The field sits between two runs of guard bytes: width 10 gives 26 bytes, with the field at 8
  // to 17. The fill character occurs in no expected field, so a column left unwritten also shows
  // up when the text is compared.
  std::vector<char> buffer(static_cast<std::size_t>(width) + 2 * guard, '#');
  // Any letter other than F selects the exponent layout.
  const RealField desc{layout == 'F' ? RealLayout::fixed : RealLayout::exponent, width, decimals, scale};
  // The span covers exactly the field, so its size agrees with the width in the descriptor.
  convert_real(value, desc, std::span(buffer).subspan(guard, static_cast<std::size_t>(width)));
  // One pass checks both sides, working inwards from the two ends of the buffer.
  for (int i = 0; i < guard; ++i) {
    if (buffer[i] != '#' || buffer[buffer.size() - 1 - i] != '#') {
      ADD_FAILURE() << "write outside the field for " << value << " under " << layout << width << '.' << decimals
                    << " k=" << scale;
      // One report per conversion is enough. The field is still returned, so the caller compares
      // its text as well.
      break;
    }
  }
  return std::string(buffer.begin() + guard, buffer.end() - guard);
}

// Gives a float by its exact bit pattern, which is how the NaN cases and the random patterns are
// made.
float from_bits(std::uint32_t bits) { return bit_cast<float>(bits); }

// One conversion and the field it must give. Since convert returns exactly width characters,
// expected must have that length too, leading blanks included.
struct Case {
  float value;
  char layout;
  int width;
  int decimals;
  int scale;
  std::string expected;
};

void expect_fields(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    // A mismatch does not stop the loop, so one run shows every wrong field. The value is also
    // printed as a hex float because neighbouring floats can look the same in the default decimal
    // form.
    EXPECT_EQ(convert(c.value, c.layout, c.width, c.decimals, c.scale), c.expected)
        << c.value << " (" << std::hexfloat << c.value << std::defaultfloat << ") under " << c.layout << c.width << '.'
        << c.decimals << " k=" << c.scale;
  }
}

// Leaves out the exponent, which the callers compare separately.
std::string digits_text(const DigitString& s) { return std::string(s.digits.begin(), s.digits.end()); }

// --- the digit string and its rounding -------------------------------------

TEST(DecimalDigits, ExactValueRoundedTo18DigitsTiesToEven) {
  // The digits are read as a fraction, 0.d1d2... x 10^exponent. So 1.0 has exponent 1, and
  // 0.015625 is 0.15625 x 10^-1. Zero of either sign is all zeros with exponent 0; the digit
  // string carries no sign.
  struct Expect {
    float value;
    const char* digits;
    int exponent;
  };
  const Expect table[] = {
      {0.0f, "000000000000000000", 0},
      {-0.0f, "000000000000000000", 0},
      {1.0f, "100000000000000000", 1},
      {-2.5f, "250000000000000000", 1},
      {0.015625f, "156250000000000000", -1},
      {0.1f, "100000001490116119", 0},  // 0.100000001490116119384765625
      // 2^-26 = 1.490116119384765625e-8 and 3 * 2^-26 = 4.470348358154296875e-8
      // have 19 digits ending in an exact half: the even neighbour wins.
      {std::ldexp(1.0f, -26), "149011611938476562", -7},
      {std::ldexp(3.0f, -26), "447034835815429688", -7},
      {std::numeric_limits<float>::max(), "340282346638528860", 39},
      {std::numeric_limits<float>::denorm_min(), "140129846432481707", -44},
  };
  for (const Expect& e : table) {
    const DigitString s = decimal_digits(e.value);
    EXPECT_EQ(digits_text(s), e.digits) << e.value;
    EXPECT_EQ(s.exponent, e.exponent) << e.value;
  }
}

TEST(RoundToKept, DigitAfterTheKeptOnesDecidesAndAnExactHalfStays) {
  struct Expect {
    const char* what;
    const char* digits;
    int exponent;
    // How many leading digits survive. Zero is allowed and can still round up to a single 1; a
    // count of 18 or more leaves the string unchanged.
    long long kept;
    const char* rounded;
    int rounded_exponent;
  };
  // Unlike the step to 18 digits, an exact half here goes down whether the last kept digit is odd
  // or even: 99999|5 followed by zeros stays 99999. With a final 1 after those zeros it lies above
  // the half, carries out of the first digit and becomes 1 with the exponent raised from 1 to 2.
  const Expect table[] = {
      {"below half", "156240000000000000", -1, 4, "156200000000000000", -1},
      {"exact half stays", "156250000000000000", -1, 4, "156200000000000000", -1},
      {"half then a last 1", "156250000000000001", -1, 4, "156300000000000000", -1},
      {"above half", "156260000000000000", -1, 4, "156300000000000000", -1},
      {"carry inside", "129999999999999999", 3, 2, "130000000000000000", 3},
      {"carry out of d1", "999995000000000001", 1, 5, "100000000000000000", 2},
      {"half of all nines", "999995000000000000", 1, 5, "999990000000000000", 1},
      {"keep none, above half", "500000000000000001", -5, 0, "100000000000000000", -4},
      {"keep none, exact half", "500000000000000000", -5, 0, "000000000000000000", -5},
      {"18th digit is an exact half", "123456789012345675", 0, 17, "123456789012345670", 0},
      {"keep all 18", "123456789012345678", 0, 18, "123456789012345678", 0},
      {"keep more than 18", "123456789012345678", 0, 1000000, "123456789012345678", 0},
      {"zero", "000000000000000000", 0, 3, "000000000000000000", 0},
  };
  for (const Expect& e : table) {
    DigitString s;
    // Copies the 18 digits without the literal's terminating null, so each literal in the table
    // must hold at least that many characters.
    std::copy_n(e.digits, DigitString::size, s.digits.begin());
    s.exponent = e.exponent;
    // Rounds in place and may change the exponent as well as the digits, so both are checked.
    round_to_kept(s, e.kept);
    EXPECT_EQ(digits_text(s), e.rounded) << e.what;
    EXPECT_EQ(s.exponent, e.rounded_exponent) << e.what;
  }
}

// --- fixed-point and exponent fields ----------------------------------------

// Each group of fields shows one rule of the F or E layout.
struct FieldGroup {
  // Becomes part of the test's name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* name;
  std::vector<Case> cases;
};

// How a field follows from the digits: 0.015625 under F10.5 is 0.15625 x 10^-1, so -1 + 5 = 4
// digits are kept, and 1562|5 is an exact half that stays at 0.01562. Under E12.4 with scale 1,
// 123.456 keeps 4 + 1 = 5 digits, 12346, and its exponent 3 is printed as 3 - 1 = 2. A scale
// factor k multiplies the value shown by F by 10^k; under E it moves the point and lowers the
// printed exponent to match.
const FieldGroup field_groups[] = {
    {"FixedZeroBeforeThePointNeedsOneFreeColumnOrTwoWhenNegative",
     {
         {0.5f, 'F', 10, 5, 0, "   0.50000"},
         {-0.5f, 'F', 10, 5, 0, "  -0.50000"},
         {0.5f, 'F', 7, 5, 0, "0.50000"},
         {0.5f, 'F', 6, 5, 0, ".50000"},
         {-0.5f, 'F', 8, 5, 0, "-0.50000"},
         {-0.5f, 'F', 7, 5, 0, "-.50000"},
         {-0.5f, 'F', 6, 5, 0, "******"},
         // Shown as zero: the sign goes, but the 0 still needed two free columns.
         {-0.000004f, 'F', 8, 5, 0, " 0.00000"},
         {-0.000004f, 'F', 7, 5, 0, " .00000"},
         {-0.0f, 'F', 7, 5, 0, "0.00000"},
         {1.0f, 'F', 2, 0, 0, "1."},
         {0.0f, 'F', 1, 0, 0, "."},
     }},
    {"FixedNoMinusSignWhenEveryDigitIsZero",
     {
         {-0.000004f, 'F', 10, 5, 0, "   0.00000"},
         {-0.0f, 'F', 10, 5, 0, "   0.00000"},
         {-0.0000009f, 'F', 10, 5, 0, "   0.00000"},  // e + d < 0: zero, no rounding
         {-0.000006f, 'F', 10, 5, 0, "  -0.00001"},   // rounds up into the last place
         {-0.4f, 'F', 3, 0, 0, " 0."},
         {-0.6f, 'F', 3, 0, 0, "-1."},
     }},
    {"FixedDigitAfterTheFieldDecidesAndAnExactHalfStaysDown",
     {
         {0.015625f, 'F', 10, 5, 0, "   0.01562"},
         {-0.015625f, 'F', 10, 5, 0, "  -0.01562"},
         {0.0156251f, 'F', 10, 5, 0, "   0.01563"},
         {2.0833333f, 'F', 10, 5, 0, "   2.08333"},
         {1.0f / 3.0f, 'F', 10, 5, 0, "   0.33333"},
         {2.0f / 3.0f, 'F', 10, 5, 0, "   0.66667"},
         {0.125f, 'F', 10, 2, 0, "      0.12"},
         {0.375f, 'F', 10, 2, 0, "      0.37"},
         {0.3751f, 'F', 10, 2, 0, "      0.38"},
         {2.5f, 'F', 10, 0, 0, "        2."},
     }},
    {"FixedCarryAddsAnIntegerDigit",
     {
         {9.999996f, 'F', 10, 5, 0, "  10.00000"},
         {9.999996f, 'F', 8, 5, 0, "10.00000"},
         {9.999996f, 'F', 7, 5, 0, "*******"},  // the carry pushes it past the field
         {0.999996f, 'F', 10, 5, 0, "   1.00000"},
         {0.000006f, 'F', 10, 5, 0, "   0.00001"},
         {0.000004f, 'F', 10, 5, 0, "   0.00000"},
     }},
    {"FixedAsterisksWhenDigitsOrSignDoNotFit",
     {
         {12345.6f, 'F', 10, 5, 0, "**********"},
         {1234.5f, 'F', 10, 5, 0, "1234.50000"},
         {-1234.5f, 'F', 10, 5, 0, "**********"},
         {-123.5f, 'F', 10, 5, 0, "-123.50000"},
         {1234.5f, 'F', 9, 5, 0, "*********"},
         {123.5f, 'F', 9, 5, 0, "123.50000"},
         {1e30f, 'F', 10, 5, 0, "**********"},
     }},
    // The digits beyond the 18th are zeros; the 18th is the tie-to-even one.
    {"FixedWideFieldsShowThe18DigitsThenZeros",
     {
         {1.0f / 3.0f, 'F', 34, 30, 0, "  0.333333343267440796000000000000"},
         {std::ldexp(1.0f, -26), 'F', 30, 25, 0, "   0.0000000149011611938476562"},
         {16777216.0f, 'F', 12, 2, 0, " 16777216.00"},
         {std::numeric_limits<float>::max(), 'F', 42, 0, 0, "  340282346638528860000000000000000000000."},
     }},
    {"FixedScaleFactorMovesThePoint",
     {
         {0.5f, 'F', 10, 5, 2, "  50.00000"},
         {12.5f, 'F', 10, 5, -1, "   1.25000"},
         {0.001f, 'F', 10, 5, 2, "   0.10000"},
         {0.000001f, 'F', 10, 5, 2, "   0.00010"},
         {123.45f, 'F', 10, 5, 3, "**********"},
         // A zero keeps exponent 0, so under k > 0 it has k integer digits.
         {0.0f, 'F', 10, 5, 2, "  00.00000"},
         {0.0f, 'F', 10, 5, -2, "   0.00000"},
     }},
    {"ExponentScaleFactorOneAsTheSolversPrint",
     {
         {1.0f, 'E', 12, 4, 1, "  1.0000E+00"},
         {-0.5f, 'E', 12, 4, 1, " -5.0000E-01"},
         {123.456f, 'E', 12, 4, 1, "  1.2346E+02"},
         {0.0f, 'E', 12, 4, 1, "  0.0000E-01"},
         {-0.0f, 'E', 12, 4, 1, "  0.0000E-01"},
         {1.03125f, 'E', 12, 4, 1, "  1.0312E+00"},  // 1.03125 is an exact half
         {9.99996f, 'E', 12, 4, 1, "  1.0000E+01"},  // carry raises the exponent
         {-9.99996f, 'E', 11, 4, 1, "-1.0000E+01"},
         {-9.99996f, 'E', 10, 4, 1, "**********"},
         {std::numeric_limits<float>::max(), 'E', 12, 4, 1, "  3.4028E+38"},
         {std::numeric_limits<float>::denorm_min(), 'E', 12, 4, 1, "  1.4013E-45"},
     }},
    // 4.57184564427550000392...E-35: its 18 digits end in 5 0000, an exact half
    // for 13 kept digits, though the value itself lies above the half.
    {"ExponentTwoStepRoundingIsKeptWhereItDiffersFromOneRounding",
     {
         {from_bits(0x067314bdu), 'E', 20, 12, 1, "  4.571845644275E-35"},
     }},
    {"ExponentScaleFactorZeroAndOthers",
     {
         {1.0f, 'E', 12, 4, 0, "  0.1000E+01"},
         {1.0f, 'E', 9, 4, 0, ".1000E+01"},
         {-1.0f, 'E', 10, 4, 0, "-.1000E+01"},
         {-1.0f, 'E', 9, 4, 0, "*********"},
         {0.0f, 'E', 12, 4, 0, "  0.0000E+00"},
         {1234.5f, 'E', 12, 4, 0, "  0.1234E+04"},
         {7.0f, 'E', 8, 0, 0, "  0.E+02"},  // no digit kept; 0.7 rounds to 0.1E+02
         {-7.0f, 'E', 8, 0, 0, "  0.E+02"},
         {123.456f, 'E', 14, 4, 3, "    123.46E+00"},
         {1.0f, 'E', 12, 4, 5, "  10000.E-04"},  // k = d + 1: no digit after the point
         {1.0f, 'E', 12, 4, 6, "************"},  // k > d + 1
     }},
    // Negative scale factors under E: |k| zeros after the point, d + k
    // significant digits; k <= -d leaves none and gives asterisks.
    {"ExponentNegativeScaleFactorPutsZerosAfterThePoint",
     {
         {1.0f, 'E', 12, 4, -1, "  0.0100E+02"},
         {-123.456f, 'E', 12, 4, -2, " -0.0012E+05"},
         {0.0f, 'E', 12, 4, -1, "  0.0000E+01"},
         {9.96f, 'E', 12, 4, -3, "  0.0001E+05"},
         {1.0f, 'E', 12, 4, -4, "************"},
     }},
};

// GoogleTest finds this through the argument's namespace, so it must stay in the same one as
// FieldGroup. Without it, a failure would print the parameter as raw bytes.
void PrintTo(const FieldGroup& g, std::ostream* os) { *os << g.name; }

// The parameter is a whole group, so each layout rule passes or fails as one named test.
class Fields : public ::testing::TestWithParam<FieldGroup> {};

TEST_P(Fields, FollowTheirRule) { expect_fields(GetParam().cases); }

// Names each instance after its rule instead of its index in the table.
INSTANTIATE_TEST_SUITE_P(Rules, Fields, ::testing::ValuesIn(field_groups),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ExponentField, ThreeDigitExponentsLoseTheLetterAndLargerOnesGiveAsterisks) {
  const float tiny = std::numeric_limits<float>::denorm_min();  // 0.140129846432481707E-44
  // The 18 digits padded to 60, as digits beyond the 18th are shown as zeros.
  const std::string sixty = "140129846432481707" + std::string(42, '0');
  // Holds a single 1 and then 999 zeros: the digits of 1.0 when 1000 of them stand before the
  // point.
  std::string thousand_ones(1000, '0');
  thousand_ones[0] = '1';
  // The printed exponent is the value's own less the scale factor. For the smallest float, -44 -
  // 60 = -104 takes three digits and drops the E, while -44 - 55 = -99 still keeps it. For 1.0, 1
  // - 1000 = -999 just fits; for 0.5, 0 - 1000 = -1000 has four digits and gives asterisks. The
  // first row fills its width as 5 blanks, 60 digits, the point and 4 characters of exponent.
  expect_fields({
      {tiny, 'E', 70, 59, 60, std::string(5, ' ') + sixty + ".-104"},
      {tiny, 'E', 70, 59, 55, std::string(5, ' ') + sixty.substr(0, 55) + "." + sixty.substr(55) + "E-99"},
      {1.0f, 'E', 1010, 999, 1000, std::string(5, ' ') + thousand_ones + ".-999"},
      {0.5f, 'E', 1010, 999, 1000, std::string(1010, '*')},
  });
}

// --- values without digits, and the limits of the descriptor ---------------

TEST(SpecialValues, FillTheWholeField) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The one-column field shows that these values need no room for digits or a point.
  for (const auto& [layout, width, decimals, scale] :
       {std::tuple{'F', 10, 5, 0}, std::tuple{'E', 12, 4, 1}, std::tuple{'F', 1, 0, 0}}) {
    const auto n = static_cast<std::size_t>(width);
    EXPECT_EQ(convert(inf, layout, width, decimals, scale), std::string(n, '+'));
    EXPECT_EQ(convert(-inf, layout, width, decimals, scale), std::string(n, '-'));
    EXPECT_EQ(convert(nan, layout, width, decimals, scale), std::string(n, '?'));
    // The sign of a NaN is not shown, unlike that of an infinity.
    EXPECT_EQ(convert(-nan, layout, width, decimals, scale), std::string(n, '?'));
    // The smallest NaN pattern: all exponent bits set, the quiet bit clear and only the lowest
    // fraction bit set.
    EXPECT_EQ(convert(from_bits(0x7f800001u), layout, width, decimals, scale), std::string(n, '?'));
  }
}

TEST(DescriptorLimits, ExtremeWidthDecimalsAndScaleStayInsideTheField) {
  const std::string stars(1024, '*');
  // At width 1024, 1.0 with 1021 decimals takes 1023 columns and leaves one blank, 1022 decimals
  // fill the field, and 1023 would need one column more. A scale of -1000000 pushes 3.0 far below
  // the last decimal, so it shows as zero, and -3.0 then loses its sign. Decimals and scales of a
  // million must give asterisks or zeros, never a write that reaches convert's guard bytes.
  expect_fields({
      {1.0f, 'F', 1024, 1000000, 0, stars},
      {1.0f, 'F', 1024, 0, 1000000, stars},
      {1.0f, 'F', 1024, 1000000, -1000000, stars},
      {3.0f, 'F', 1024, 1000, -1000000, std::string(22, ' ') + "0." + std::string(1000, '0')},
      {-3.0f, 'F', 1024, 1000, -1000000, std::string(22, ' ') + "0." + std::string(1000, '0')},
      {1.0f, 'F', 1024, 1021, 0, " 1." + std::string(1021, '0')},
      {1.0f, 'F', 1024, 1022, 0, "1." + std::string(1022, '0')},
      {1.0f, 'F', 1024, 1023, 0, stars},
      {1.0f, 'E', 1024, 1000000, 0, stars},
      {1.0f, 'E', 1024, 1000000, 1000000, stars},
      {1.0f, 'E', 1024, 1000000, -1000000, stars},
      {1.0f, 'E', 1024, 0, -1000000, stars},
      {1.0f, 'E', 1024, 0, 1000000, stars},
      {-1.0f, 'F', 1, 0, 0, "*"},
      {5.0f, 'E', 1, 0, 0, "*"},
  });
}

// --- comparison with the reference conversion ------------------------------

struct Descriptor {
  // F or E, in the form both convert and the reference take.
  char layout;
  int width;
  int decimals;
  int scale;
};

// These two differ by one column, so a value can fit one and overflow the other, or lose its
// leading zero or room for its sign only in the narrower.
constexpr Descriptor f10_5{'F', 10, 5, 0};
constexpr Descriptor f9_5{'F', 9, 5, 0};
// Scale 1 with four decimals keeps five significant digits.
constexpr Descriptor e12_4{'E', 12, 4, 1};

// Compares production and reference, digits and fields, for both signs.
// Returns the number of mismatches (each one reported).
int compare(std::uint32_t bits, std::initializer_list<Descriptor> descriptors) {
  int mismatches = 0;
  // Clears and then sets the sign bit, so the caller's own sign does not matter and each magnitude
  // is tried both ways.
  for (const std::uint32_t b : {bits & 0x7fffffffu, bits | 0x80000000u}) {
    const float value = from_bits(b);
    // Infinities and NaNs have no digits to compare, but their fields are still checked below.
    if (std::isfinite(value)) {
      // The reference expands the magnitude only, so the sign bit is masked off here, while the
      // field comparison below passes it on.
      const auto expected = reference::round_to_18(reference::expand(b & 0x7fffffffu));
      const DigitString s = decimal_digits(value);
      // The reference holds the digits as an integer, so zero would print as a single 0 instead of
      // the 18 that decimal_digits gives.
      const std::string want = expected.digits == 0 ? std::string(18, '0') : std::to_string(expected.digits);
      if (digits_text(s) != want || s.exponent != expected.exponent) {
        ADD_FAILURE() << std::hex << "bits " << b << std::dec << ": digits " << digits_text(s) << " E" << s.exponent
                      << ", reference " << want << " E" << expected.exponent;
        ++mismatches;
      }
    }
    for (const Descriptor& d : descriptors) {
      const std::string got = convert(value, d.layout, d.width, d.decimals, d.scale);
      const std::string want = reference::field(b, d.layout, d.width, d.decimals, d.scale);
      if (got != want) {
        ADD_FAILURE() << std::hex << "bits " << b << std::dec << " under " << d.layout << d.width << '.' << d.decimals
                      << " k=" << d.scale << ": \"" << got << "\", reference \"" << want << '"';
        ++mismatches;
      }
      // Ends a call that keeps failing once more than 20 mismatches are reported. The limit is per
      // call; callers add up the counts.
      if (mismatches > 20) return mismatches;
    }
  }
  return mismatches;
}

// Besides the three common descriptors, these reach past the 18 digits (E30.20 with scale 1 keeps
// 21) and use scale factors on both sides of zero, where the point moves and fewer or more digits
// are kept.
constexpr std::initializer_list<Descriptor> sampled = {
    f10_5,
    f9_5,
    e12_4,
    {'E', 12, 4, 0},
    {'F', 40, 30, 0},
    {'E', 30, 20, 1},
    {'F', 14, 3, 4},
    {'E', 15, 6, -2},
    {'F', 12, 8, -3},
    {'E', 16, 6, 3},
};

std::uint32_t bits_of(float f) { return bit_cast<std::uint32_t>(f); }

TEST(AgainstReference, PowersOfTwoAndTen) {
  int mismatches = 0;
  // From the smallest subnormal, 2^-149, to the largest power of two a float can hold.
  for (int p = -149; p <= 127; ++p) mismatches += compare(bits_of(std::ldexp(1.0f, p)), sampled);
  for (int p = -45; p <= 38; ++p) {
    char text[16];
    // Goes through text so that strtof picks the float nearest to the power of ten, with no error
    // from a computed power. At the low end, 1e-45 becomes the smallest subnormal.
    std::snprintf(text, sizeof text, "1e%d", p);
    const float nearest = std::strtof(text, nullptr);
    // The neighbours fall on either side of the power, where the decimal exponent changes.
    for (const float f :
         {nearest, std::nextafter(nearest, 0.0f), std::nextafter(nearest, std::numeric_limits<float>::infinity())}) {
      mismatches += compare(bits_of(f), sampled);
    }
  }
  EXPECT_EQ(mismatches, 0);
}

// Floats nearest to (n + 1/2) x 10^exponent and their neighbours, two ulps
// either way: the values that decide between two neighbouring fields.
int compare_around_boundary(unsigned long long n, int exponent, std::initializer_list<Descriptor> d) {
  char text[48];
  // Appending a 5 to n and lowering the exponent by one writes the half exactly: n = 12 with
  // exponent -5 becomes 125e-6, which is 12.5 x 10^-5. With n = 0 the text 05e-6 is still a valid
  // number.
  std::snprintf(text, sizeof text, "%llu5e%d", n, exponent - 1);
  float f = std::strtof(text, nullptr);
  // Starts two floats below the boundary, so the five steps that follow normally centre on it.
  // Near zero the descent stops at zero, and the five values then reach further above.
  for (int i = 0; i < 2; ++i) f = std::nextafter(f, 0.0f);
  int mismatches = 0;
  // A boundary beyond the largest float is read as infinity. The descent brings it back to finite
  // values, and the climb then stays at infinity, which compare accepts.
  for (int i = 0; i < 5; ++i, f = std::nextafter(f, std::numeric_limits<float>::infinity()))
    mismatches += compare(bits_of(f), d);
  return mismatches;
}

TEST(AgainstReference, FloatsNextToRoundingBoundaries) {
  std::mt19937_64 random(20240615);
  int mismatches = 0;
  // F10.5 and F9.5: boundaries (n + 1/2) x 10^-5, n of 1 to 9 digits, with the
  // ones that carry into a new digit and the last ones that still fit.
  mismatches += compare_around_boundary(0, -5, {f10_5, f9_5});
  for (int digits = 1; digits <= 9; ++digits) {
    // For each length, low is a 1 followed by zeros and high is all nines. Rounding up from high
    // carries into a new digit: with eight digits, 999.999995 becomes 1000.00000, which fits F10.5
    // but not F9.5.
    const unsigned long long low = static_cast<unsigned long long>(std::pow(10.0, digits - 1));
    const unsigned long long high = low * 10 - 1;
    mismatches += compare_around_boundary(low, -5, {f10_5, f9_5});
    mismatches += compare_around_boundary(high, -5, {f10_5, f9_5});
    std::uniform_int_distribution<unsigned long long> any(low, high);
    for (int i = 0; i < 60; ++i) mismatches += compare_around_boundary(any(random), -5, {f10_5, f9_5});
  }
  // 1PE12.4: five digits kept, boundaries (n + 1/2) x 10^(e-5) in every decade.
  std::uniform_int_distribution<unsigned long long> five(10000, 99999);
  // Here e is the exponent of the digit string: 12345.5 x 10^(e-5) is 0.123455 x 10^e. The range
  // -44 to 39 is that of the smallest and largest floats.
  for (int e = -44; e <= 39; ++e) {
    mismatches += compare_around_boundary(10000, e - 5, {e12_4});
    // Rounding up from here carries out of all five digits, so the printed exponent rises by one.
    mismatches += compare_around_boundary(99999, e - 5, {e12_4});
    for (int i = 0; i < 20; ++i) mismatches += compare_around_boundary(five(random), e - 5, {e12_4});
  }
  EXPECT_EQ(mismatches, 0);
}

TEST(AgainstReference, RandomBitPatterns) {
  std::mt19937 random(7);
  int mismatches = 0;
  // Every 32-bit pattern can come up, infinities and NaNs included. The loop ends after the first
  // value that disagrees, which keeps the report short.
  for (int i = 0; i < 150'000 && mismatches == 0; ++i) mismatches += compare(random(), {f10_5, f9_5, e12_4});
  EXPECT_EQ(mismatches, 0);
}

TEST(AgainstReference, RandomBitPatternsUnderRandomDescriptors) {
  std::mt19937 random(11);
  // Many of these combinations cannot hold their value, so the choice between a field and
  // asterisks is compared as well.
  std::uniform_int_distribution<int> width(1, 45), decimals(0, 30), scale(-8, 8);
  int mismatches = 0;
  for (int i = 0; i < 50'000 && mismatches == 0; ++i) {
    const std::uint32_t bits = random();
    // The braces evaluate the draws from left to right, so width, decimals and scale take their
    // numbers from the generator in a fixed order and a seed gives the same descriptors everywhere
    // the distributions agree. F and E alternate.
    const Descriptor d{i % 2 == 0 ? 'F' : 'E', width(random), decimals(random), scale(random)};
    mismatches += compare(bits, {d});
  }
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
}  // namespace records
