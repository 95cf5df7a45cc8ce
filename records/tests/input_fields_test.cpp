// SPDX-License-Identifier: MIT
#include "records/conversions/input_fields.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cstdint>
#include <random>
#include <limits>
#include <string>
#include <string_view>

#include "records/base/bit_cast.h"
#include "records/reference/real_reference.h"

namespace {

// The field a descriptor of `width` columns takes from the typed text: cut at
// the width, blank-filled beyond the end of the text.
std::string field_of(std::string_view typed, std::size_t width) {
  std::string field(typed.substr(0, width));
  field.resize(width, ' ');
  return field;
}

std::string shown(std::string_view field) {
  std::string text;
  for (char c : field) text += c == '\t' ? std::string("\\t") : std::string(1, c);
  return "\"" + text + "\"";
}

struct IntegerCase {
  std::string_view typed;
  std::size_t width;
  int error;
  std::int32_t value;
};

constexpr IntegerCase integer_cases[] = {
    {"", 2, 0, 0},
    {" 7", 2, 0, 7},
    {"7", 2, 0, 7},
    {"07", 2, 0, 7},
    {"-7", 2, 0, -7},
    {"+7", 2, 0, 7},
    {"123", 2, 0, 12},
    {"\t7", 2, 0, 7},
    {"1 2\t3", 5, 0, 123},
    {"-0", 2, 0, 0},
    {"2147483647", 10, 0, 2147483647},
    {"-2147483648", 11, 0, -2147483647 - 1},
    {"00000000002147483647", 20, 0, 2147483647},
    {"2147483648", 10, 2531, 0},
    {"+2147483648", 11, 2531, 0},
    {"-2147483649", 11, 2531, 0},
    {"99999999999999999999", 20, 2531, 0},
    {" -", 2, 2530, 0},
    {"-", 1, 2530, 0},
    {"    +", 5, 2530, 0},
    {"-", 2, 2514, 0},  // the sign is followed by a blank column
    {"- 7", 3, 2514, 0},
    {"--7", 3, 2514, 0},
    {"7.", 2, 2514, 0},
    {"7-", 2, 2514, 0},
    {"x", 2, 2514, 0},
    {"1e3", 3, 2514, 0},
    {"99999999999x", 12, 2514, 0},  // a bad character outranks the range
};

// The bits of an item, so that a negative zero differs from a zero.
std::uint32_t bits_of(std::int32_t value) { return static_cast<std::uint32_t>(value); }
std::uint32_t bits_of(float value) { return records::bit_cast<std::uint32_t>(value); }

std::string described(const IntegerCase&) { return ""; }

// Reads every case's field through `read` into an item that holds `kept`
// before: after a success it holds the case's value, after a failure still
// `kept`.
template <class Cases, class Item, class Read>
void expect_reads(const Cases& cases, Item kept, Read read) {
  for (const auto& c : cases) {
    const std::string field = field_of(c.typed, c.width);
    Item value = kept;
    EXPECT_EQ(read(field, c, value), c.error) << shown(field) << described(c);
    EXPECT_EQ(bits_of(value), bits_of(c.error == 0 ? c.value : kept)) << shown(field) << described(c) << ": " << value;
  }
}

TEST(IntegerField, ConvertsOrFailsAndKeepsTheItem) {
  expect_reads(integer_cases, std::int32_t{4242}, [](std::string_view field, const IntegerCase&, std::int32_t& value) {
    return records::read_integer_field(field, value);
  });
}

constexpr float infinity = std::numeric_limits<float>::infinity();

struct RealCase {
  std::string_view typed;
  std::size_t width;
  int decimals;
  int error;
  float value;
};

std::string described(const RealCase& c) { return " d=" + std::to_string(c.decimals); }

constexpr RealCase real_cases[] = {
    // Typed under (F10.0).
    {"", 10, 0, 0, 0.0f},
    {"1.5", 10, 0, 0, 1.5f},
    {"  -2.25e1", 10, 0, 0, -22.5f},
    {"15", 10, 0, 0, 15.0f},
    {"1+3", 10, 0, 0, 1000.0f},
    {"3D-2", 10, 0, 0, 0x1.eb851ep-6f},
    {"2.5", 10, 0, 0, 2.5f},
    {"0.1", 10, 0, 0, 0x1.99999ap-4f},
    {"12345678901", 10, 0, 0, 0x1.26580cp+30f},  // 1234567890
    {"-", 10, 0, 0, -0.0f},
    {"+", 10, 0, 0, 0.0f},
    {"-0", 10, 0, 0, -0.0f},
    {"-0.000", 10, 0, 0, -0.0f},
    {".", 10, 0, 0, 0.0f},
    {".5", 10, 0, 0, 0.5f},
    {"5.", 10, 0, 0, 5.0f},
    {"E5", 10, 0, 0, 0.0f},  // no significant digit: zero whatever the exponent
    // Blanks and tabs after the first non-blank character are skipped.
    {"2E 1", 10, 0, 0, 20.0f},
    {"- 5", 10, 0, 0, -5.0f},
    {"1 000", 10, 0, 0, 1000.0f},
    {"\t-\t2.5", 10, 0, 0, -2.5f},
    {"1.5 d+ 1", 10, 0, 0, 15.0f},
    {"1 e - 1", 10, 0, 0, 0x1.99999ap-4f},
    {"1e1 0", 10, 0, 0, 1e10f},
    // Trailing blanks, eight columns at a time and one by one; a byte that
    // is a blank but for its top bit is no blank.
    {"2.5 \t \t \t \t \t", 20, 0, 0, 2.5f},
    {"-        ", 9, 0, 0, -0.0f},
    {"1e \t", 12, 0, 2519, 0},
    {"1\xa0", 10, 0, 2519, 0},
    {"1 \x89      ", 10, 0, 2519, 0},
    {"25e-1", 10, 0, 0, 2.5f},
    {"1d+2", 10, 0, 0, 100.0f},
    {"1-3", 10, 0, 0, 0x1.0624dep-10f},
    // Malformed.
    {"1,5", 10, 0, 2519, 0},
    {"2.5X", 10, 0, 2519, 0},
    {"1.2.3", 10, 0, 2519, 0},
    {"1E", 10, 0, 2519, 0},
    {"1E+", 10, 0, 2519, 0},
    {"1-", 10, 0, 2519, 0},
    {"1E5X", 10, 0, 2519, 0},
    {"1E5.", 10, 0, 2519, 0},
    {"1E5E5", 10, 0, 2519, 0},
    {"1E5-", 10, 0, 2519, 0},
    {"1E+-5", 10, 0, 2519, 0},
    {"x", 10, 0, 2519, 0},
    {"         -", 10, 0, 2530, 0},
    {"-", 1, 0, 2530, 0},
    {"9", 1, 0, 0, 9.0f},
    // The exponent is a 16-bit integer; beyond the range of a float is an infinity.
    {"1E32767", 10, 0, 0, infinity},
    {"-1E32767", 10, 0, 0, -infinity},
    {"1E32768", 10, 0, 2519, 0},
    {"1E-32768", 10, 0, 0, 0.0f},
    {"-1E-32768", 10, 0, 0, -0.0f},
    {"1E-32769", 10, 0, 2519, 0},
    {"1E0000000002", 12, 0, 0, 100.0f},
    {"1E39", 10, 0, 0, infinity},
    {"-1e39", 10, 0, 0, -infinity},
    {"3.4028235e38", 12, 0, 0, 0x1.fffffep+127f},
    {"3.4028236e38", 12, 0, 0, infinity},
    {"1e-45", 10, 0, 0, 0x1p-149f},
    {"7.1e-46", 10, 0, 0, 0x1p-149f},
    {"7e-46", 10, 0, 0, 0.0f},
    {"-1e-46", 10, 0, 0, -0.0f},
    {"1e-40", 10, 0, 0, 0x1.16c2p-133f},
    {"17e11", 10, 0, 0, 0x1.8bcfe6p+40f},        // 1e11 is no float
    {"16777217e-1", 11, 0, 0, 0x1.99999cp+20f},  // nor is 16777217
    // Each lies just above the midpoint of two floats, nearer than half a
    // double's last place: rounded to double it lands on the midpoint, where
    // the tie would go down to the even float, but the nearest is the upper.
    {"7205759833289524e1", 18, 0, 0, 0x1.000002p+56f},
    {"4656831864569e-22", 17, 0, 0, 0x1.000316p-31f},
    // 18 significant digits: 16777217 lies halfway between two floats.
    {"16777217", 10, 0, 0, 0x1p+24f},
    {"16777217.0000000001", 20, 0, 0, 0x1.000002p+24f},
    {"16777217.00000000001", 20, 0, 0, 0x1p+24f},  // the 19th digit is ignored
    {"000000000016777217.00000000001", 30, 0, 0, 0x1p+24f},
    {"1677721700000000000001", 22, 0, 0, 0x1.6bcc44p+70f},  // still 22 digits before the point
    {"0.000000000000000000001", 23, 0, 0, 0x1.2e3b4p-70f},
    // Implied decimals when no point is typed.
    {"123", 10, 2, 0, 0x1.3ae148p+0f},
    {"1 2 3", 10, 2, 0, 0x1.3ae148p+0f},
    {"5", 10, 3, 0, 0x1.47ae14p-8f},
    {"1.5", 10, 2, 0, 1.5f},
    {"12e1", 10, 2, 0, 0x1.333334p+0f},
    {"-", 10, 2, 0, -0.0f},
    {"5", 10, 1000000, 0, 0.0f},
};

TEST(RealField, ConvertsToTheNearestFloatOrFailsAndKeepsTheItem) {
  expect_reads(real_cases, 4242.5f, [](std::string_view field, const RealCase& c, float& value) {
    return records::read_real_field(field, c.decimals, value);
  });
}

// Every float with a short decimal form reads back as itself, whatever the
// form it is typed in.
TEST(RealField, ReadsBackShortestDecimalForms) {
  const float samples[] = {
      1.0f,      0.1f,        3.14159265f, 1e-30f, 6.02214e23f, 0x1.fffffep+127f, 0x1p-126f, 0x1.fffffcp-127f,
      0x1p-149f, 123456.789f, 7e-5f};
  for (const float sample : samples) {
    for (const char* format : {"%.9g", "%.9e", "%.25g", "%.60f"}) {
      char typed[128];
      std::snprintf(typed, sizeof typed, format, sample);
      float value = 0.0f;
      ASSERT_EQ(records::read_real_field(typed, 0, value), 0) << typed;
      EXPECT_EQ(records::bit_cast<std::uint32_t>(value), records::bit_cast<std::uint32_t>(sample)) << typed;
    }
  }
}

// Up to 18 significant digits under every exponent that reaches the float
// range, and decimal forms of the midpoints between neighbouring floats cut
// to 15 to 18 digits (just below, at or just above a tie; with 15 and 16
// digits some round to the midpoint itself in double), against the C
// library's correctly rounded strtof.
TEST(RealField, RandomDigitsAndMidpointsMatchCorrectRounding) {
  std::mt19937_64 random(31);
  int mismatches = 0;
  auto check = [&](const char* typed) {
    float value = 0.0f;
    const float expected = std::strtof(typed, nullptr);
    if (records::read_real_field(typed, 0, value) != 0 ||
        records::bit_cast<std::uint32_t>(value) != records::bit_cast<std::uint32_t>(expected)) {
      if (++mismatches <= 10) ADD_FAILURE() << typed << ": " << std::hexfloat << value << ", nearest " << expected;
    }
  };
  char typed[64];
  for (int i = 0; i < 200'000 && mismatches == 0; ++i) {
    const int count = 1 + static_cast<int>(random() % 18);
    const unsigned long long digits = random() % 1'000'000'000'000'000'000ull;
    const int exponent = static_cast<int>(random() % 90) - 65;
    std::snprintf(typed, sizeof typed, "%.*llue%d", count,
                  digits % static_cast<unsigned long long>(std::pow(10.0, count)), exponent);
    check(typed);
    const float f = records::bit_cast<float>(static_cast<std::uint32_t>(random() % 0x7f7fffffu));
    const double midpoint =
        (static_cast<double>(f) + static_cast<double>(std::nextafter(f, std::numeric_limits<float>::infinity()))) / 2;
    for (const int precision : {14, 15, 16, 17}) {
      std::snprintf(typed, sizeof typed, "%.*e", precision, midpoint);
      check(typed);
    }
    // The first 17 digits of the midpoint, then a 1 in the 18th place.
    std::snprintf(typed, sizeof typed, "%.16e", midpoint);
    const std::string above = std::string(typed, 18) + "1" + std::strchr(typed, 'e');
    check(above.c_str());
  }
}

// The exact conversion that the midpoint sweep holds the layer to, on
// random decimals of 1 to 18 digits across and beyond the float range,
// against the C library's correctly rounded strtof.
TEST(ReferenceConversion, MatchesCorrectRounding) {
  std::mt19937_64 random(47);
  int mismatches = 0;
  for (int i = 0; i < 100'000 && mismatches < 10; ++i) {
    const auto limit = static_cast<unsigned long long>(std::pow(10.0, 1 + static_cast<int>(random() % 18)));
    const unsigned long long digits = random() % limit;
    const int exponent = static_cast<int>(random() % 130) - 85;
    char typed[48];
    std::snprintf(typed, sizeof typed, "%llue%d", digits, exponent);
    const std::uint32_t expected = records::bit_cast<std::uint32_t>(std::strtof(typed, nullptr));
    const std::uint32_t got = reference::nearest_float_bits(digits, exponent);
    if (got != expected) {
      ++mismatches;
      ADD_FAILURE() << typed << ": " << std::hex << got << ", nearest " << expected;
    }
  }
}

struct TextCase {
  std::string_view field;
  std::size_t length;
  std::string_view stored;
};

constexpr TextCase text_cases[] = {
    {"y", 1, "y"},     {"Y", 1, "Y"},  {" ", 1, " "},       {"ABC", 2, "BC"},
    {"AB", 4, "AB  "}, {"", 3, "   "}, {"ABCD", 4, "ABCD"}, {"A", 0, ""},
};

TEST(TextField, StoresRightmostOrBlankFills) {
  for (const TextCase& c : text_cases) {
    std::string item(c.length, '#');
    records::read_text_field(c.field, item);
    EXPECT_EQ(item, c.stored) << shown(c.field) << " into " << c.length;
  }
}

}  // namespace
