// SPDX-License-Identifier: MIT
// The digits of double-precision values, against an exact expansion made with
// Boost.Multiprecision, and the fixed-point shortcut of the field rounding
// against the two steps it stands for.
#include "records/conversions/real_digits.h"

#include <gtest/gtest.h>

#include <boost/multiprecision/cpp_int.hpp>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "records/base/bit_cast.h"
#include "records/base/decimal.h"

namespace records {
namespace {

using boost::multiprecision::cpp_int;

// The guess from the bit length is one short or right; the comparison that
// settles it is tested where a power of ten begins and just below it.
TEST(DigitCount, ChangesExactlyAtEachPowerOfTen) {
  std::uint64_t power = 1;  // 10^(digits - 1)
  for (int digits = 1; digits <= 20; ++digits) {
    EXPECT_EQ(digit_count(power), digits) << power;
    if (digits > 1) {
      EXPECT_EQ(digit_count(power - 1), digits - 1) << power - 1;
    }
    if (digits < 20) power *= 10;
  }
  EXPECT_EQ(digit_count(std::numeric_limits<std::uint64_t>::max()), 20);
}

std::string text(const DigitString& s) {
  return std::string(s.digits.begin(), s.digits.end()) + " E" + std::to_string(s.exponent);
}

// |value| = m x 2^q exactly; its decimal digits are those of m x 5^-q (q < 0)
// or m x 2^q, rounded to 18 with ties to even.
std::string reference_digits(double value) {
  int q = 0;
  const double fraction = std::frexp(std::fabs(value), &q);
  if (fraction == 0.0) return std::string(18, '0') + " E0";
  cpp_int m = static_cast<std::int64_t>(std::ldexp(fraction, 53));
  q -= 53;
  cpp_int n = q >= 0 ? cpp_int(m << q) : cpp_int(m * boost::multiprecision::pow(cpp_int(5), -q));
  std::string all = n.str();
  int exponent = static_cast<int>(all.size()) + (q < 0 ? q : 0);
  all.resize(std::max<std::size_t>(all.size(), 19), '0');
  cpp_int head(all.substr(0, 18));
  const char next = all[18];
  const bool beyond = all.find_first_not_of('0', 19) != std::string::npos;
  if (next > '5' || (next == '5' && (beyond || head % 2 == 1))) ++head;
  std::string digits = head.str();
  if (digits.size() > 18) {
    digits.resize(18);
    ++exponent;
  }
  return digits + " E" + std::to_string(exponent);
}

TEST(DoubleDigits, EdgeClassesMatchTheExactExpansion) {
  constexpr double max = std::numeric_limits<double>::max();
  const double values[] = {
      1.0,
      0.1,
      1e-300,
      1e300,
      max,
      std::numeric_limits<double>::min(),
      std::numeric_limits<double>::denorm_min(),
      std::nextafter(max, 0.0),
      9007199254740993.0,
      std::ldexp(1.0, 63),
      std::ldexp(1.0, 64),
      std::ldexp(1.0, 1023),
      std::ldexp(1.0, -1074),
      0.9999999999999999999,
      999999999999999999.0,
      5e-324,
      123456789012345678.0,
  };
  for (const double v : values) EXPECT_EQ(text(decimal_digits(v)), reference_digits(v)) << v;
}

TEST(DoubleDigits, RandomBitPatternsMatchTheExactExpansion) {
  std::mt19937_64 random(5);
  int mismatches = 0;
  for (int i = 0; i < 20'000 && mismatches < 5; ++i) {
    const double v = bit_cast<double>(random() & 0x7fef'ffff'ffff'ffffu);  // finite
    const std::string got = text(decimal_digits(v)), want = reference_digits(v);
    if (got != want) {
      ++mismatches;
      ADD_FAILURE() << std::hexfloat << v << ": " << got << ", reference " << want;
    }
  }
}

// The two steps the shortcut stands for.
DigitString fixed_two_steps(double v, long long position) {
  DigitString s = decimal_digits(v);
  const long long kept = s.exponent + position;
  round_to_kept(s, kept);
  if (v != 0.0 && (kept < 0 || s.digits[0] == '0')) {  // shows as zero
    s.digits.fill('0');
    s.exponent = static_cast<int>(-position);
  }
  return s;
}

DigitString exponent_two_steps(double v, long long kept) {
  DigitString s = decimal_digits(v);
  round_to_kept(s, kept);
  return s;
}

// Doubles next to (n + 1/2) x 10^-position, where the 18-digit step decides
// whether the field rounds up: a 19-digit value ending in 5 is half an 18th
// digit above the field's half, and its neighbours lie on either side.
TEST(FieldRounding, ShortcutAgreesWithTheTwoStepsNextToTheHalf) {
  std::mt19937_64 random(17);
  int mismatches = 0;
  for (int i = 0; i < 20'000 && mismatches < 5; ++i) {
    const int position = static_cast<int>(random() % 12);
    const int kept = 1 + static_cast<int>(random() % 16);
    const double n = static_cast<double>(random() % 100'000);
    // Values just off the field's half, by about half an 18th digit of it.
    const double half = (n + 0.5) * std::pow(10.0, -position);
    const double off = half * (1.0 + (static_cast<double>(random() % 2001) - 1000.0) * 1e-18);
    for (double v : {half, off, std::nextafter(off, 0.0), std::nextafter(off, 1e300)}) {
      if (i % 2 == 1) v = static_cast<float>(v);
      const std::string f = text(fixed_digits(v, position)), f2 = text(fixed_two_steps(v, position));
      const std::string e = text(exponent_digits(v, kept)), e2 = text(exponent_two_steps(v, kept));
      if (f != f2 || e != e2) {
        ++mismatches;
        ADD_FAILURE() << std::hexfloat << v << " position " << position << " kept " << kept << ": " << f << " / " << f2
                      << ", " << e << " / " << e2;
      }
    }
  }
}

// Over the whole double range, where the shortcut gives up and where it does
// not: huge and tiny values, integers beyond 2^64, many kept digits.
TEST(FieldRounding, ShortcutAgreesWithTheTwoStepsOverTheRange) {
  std::mt19937_64 random(23);
  int mismatches = 0;
  for (int i = 0; i < 50'000 && mismatches < 5; ++i) {
    const double v = bit_cast<double>(random() & 0x7fef'ffff'ffff'ffffu);
    const long long position = static_cast<long long>(random() % 50) - 5;
    const long long kept = static_cast<long long>(random() % 20);
    if (text(fixed_digits(v, position)) != text(fixed_two_steps(v, position)) ||
        text(exponent_digits(v, kept)) != text(exponent_two_steps(v, kept))) {
      ++mismatches;
      ADD_FAILURE() << std::hexfloat << v << " position " << position << " kept " << kept;
    }
  }
}

}  // namespace
}  // namespace records
