// SPDX-License-Identifier: MIT
// Conversion of input fields: I, F and A.
#include "records/base/errors.h"
#include "records/conversions/input_fields.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>

#include "records/base/bit_cast.h"
#include "records/base/decimal.h"
#include "records/conversions/scan.h"

namespace records {
namespace {

// A real field's value takes 18 significant digits: more are taken while
// the digits so far are below 10^17.
constexpr std::uint64_t below_18_digits = 100'000'000'000'000'000;

constexpr bool is_exponent_letter(char c) noexcept { return c == 'E' || c == 'e' || c == 'D' || c == 'd'; }

// 0 ... 9 for a digit, 10 or more for any other character.
constexpr unsigned digit_value(char c) noexcept { return static_cast<unsigned char>(c) - unsigned{'0'}; }

using u64 = std::uint64_t;
using u128 = unsigned __int128;

// The significant digits of a real field, as an integer, and the power of
// ten it is to be multiplied by.
struct Decimal {
  u64 digits = 0;  // below 10^18
  int exponent = 0;
};

// --- Rounding to single precision ---------------------------------------------

// The float nearest to (significand + sticky) x 2^exponent, where `sticky`
// stands for a non-zero amount below the significand's last bit, ties to
// even; subnormal results and overflow to infinity included. significand
// != 0. The one place where the conversion of input fields rounds.
[[gnu::always_inline]] inline float nearest_float(u64 significand, int exponent, bool sticky) noexcept {
  const int zeros = std::countl_zero(significand);
  significand <<= zeros;
  exponent -= zeros;
  // The value lies in [2^top, 2^(top + 1)).
  const int top = exponent + 63;
  if (top > 127) return std::numeric_limits<float>::infinity();
  // A normal float keeps 24 bits; a subnormal one those above 2^-149.
  const int kept = top >= -126 ? 24 : 150 + top;
  if (kept < 0) return 0.0f;      // below 2^-150, under half the least subnormal
  const int dropped = 64 - kept;  // 40 ... 64
  const u64 mantissa = kept == 0 ? 0 : significand >> dropped;
  const u64 rest = dropped == 64 ? significand : significand & ((u64{1} << dropped) - 1);
  const u64 half = u64{1} << (dropped - 1);
  const bool up = rest > half || (rest == half && (sticky || (mantissa & 1) != 0));
  const auto m = static_cast<std::uint32_t>(mantissa + (up ? 1 : 0));
  // A carry into the next power of two, or to infinity, lands in the
  // exponent field by itself.
  const std::uint32_t bits = top >= -126 ? (static_cast<std::uint32_t>(top + 126) << 23) + m : m;
  return bit_cast<float>(bits);
}

// The same for a significand of up to 128 bits: the bits below its top 64
// join the sticky amount.
float nearest_float(u128 significand, int exponent, bool sticky) noexcept {
  if (const u64 high = static_cast<u64>(significand >> 64); high != 0) {
    const int drop = std::bit_width(high);
    sticky |= (significand & ((u128{1} << drop) - 1)) != 0;
    significand >>= drop;
    exponent += drop;
  }
  return nearest_float(static_cast<u64>(significand), exponent, sticky);
}

// 5^n for n <= 27, every power of five below 2^64.
constexpr auto powers_of_five = [] {
  std::array<u64, 28> p{};
  p[0] = 1;
  for (std::size_t i = 1; i < p.size(); ++i) p[i] = p[i - 1] * 5;
  return p;
}();

// floor(2^scale / 5^n) with scale = 63 + bit_width(5^n): the reciprocal of
// 5^n as a 64-bit number with its top bit set.
struct Reciprocal {
  u64 value;
  int scale;
};

constexpr auto reciprocals_of_five = [] {
  std::array<Reciprocal, powers_of_five.size()> r{};
  for (std::size_t n = 0; n < r.size(); ++n) {
    const int scale = 63 + std::bit_width(powers_of_five[n]);
    r[n] = {static_cast<u64>((u128{1} << scale) / powers_of_five[n]), scale};
  }
  return r;
}();

// An unsigned integer of 192 bits, enough for 2 x 5^63.
struct Wide {
  u64 high = 0;
  u128 low = 0;

  void twice() noexcept {
    high = high << 1 | static_cast<u64>(low >> 127);
    low <<= 1;
  }
  void times_five() noexcept {
    const u128 low_product_low = static_cast<u128>(static_cast<u64>(low)) * 5;
    const u128 low_product_high = (low >> 64) * 5 + (low_product_low >> 64);
    high = high * 5 + static_cast<u64>(low_product_high >> 64);
    low = (low_product_high << 64) | static_cast<u64>(low_product_low);
  }
  bool at_least(const Wide& o) const noexcept { return high != o.high ? high > o.high : low >= o.low; }
  void subtract(const Wide& o) noexcept {
    high -= o.high + (low < o.low ? 1 : 0);
    low -= o.low;
  }
  bool zero() const noexcept { return high == 0 && low == 0; }
};

// digits / 5^n for 27 < n <= 63 (digits < 10^18 < 5^n) by long division,
// one quotient bit at a time until the quotient has 64 bits: the quotient
// and the number of bits taken, and whether a remainder is left.
float divide_by_large_power_of_five(u64 digits, int n, int exponent) noexcept {
  Wide divisor;
  divisor.low = 1;
  for (int i = 0; i < n; ++i) divisor.times_five();
  Wide remainder;
  remainder.low = digits;
  u64 quotient = 0;
  int taken = 0;
  while (quotient < (u64{1} << 63)) {
    remainder.twice();
    quotient <<= 1;
    if (remainder.at_least(divisor)) {
      remainder.subtract(divisor);
      quotient |= 1;
    }
    ++taken;
  }
  return nearest_float(quotient, exponent - taken, !remainder.zero());
}

// The float nearest to digits x 10^exponent where one double operation
// does not settle it (below), exactly, with integers. 10^e = 5^e x 2^e: the
// power of two goes to the exponent. Kept out of line: it is the rare case,
// and the common one runs faster without it.
[[gnu::noinline]] float nearest_float_exactly(const Decimal& decimal) noexcept {
  constexpr float infinity = std::numeric_limits<float>::infinity();
  const u64 digits = decimal.digits;
  if (decimal.exponent >= 0) {
    // 10^39 and more is beyond the largest float, and so is any product
    // that does not fit in 128 bits.
    if (decimal.exponent > 39) return infinity;
    u128 product = 0;
    if (decimal.exponent < static_cast<int>(powers_of_five.size())) {
      if (__builtin_mul_overflow(static_cast<u128>(digits), powers_of_five[static_cast<std::size_t>(decimal.exponent)],
                                 &product))
        return infinity;
    } else if (__builtin_mul_overflow(
                   static_cast<u128>(digits) * powers_of_five.back(),
                   powers_of_five[static_cast<std::size_t>(decimal.exponent) - powers_of_five.size() + 1], &product)) {
      return infinity;
    }
    return nearest_float(product, decimal.exponent, false);
  }
  const int n = -decimal.exponent;
  if (n >= static_cast<int>(powers_of_five.size())) {
    // digits x 10^-n lies in [10^(magnitude-1), 10^magnitude); below 1e-46
    // it is under half the least subnormal.
    if (digit_count(digits) - n < -45) return 0.0f;
    return divide_by_large_power_of_five(digits, n, -n);
  }
  // The digits moved to the top of 64 bits, times the reciprocal of 5^n:
  // the quotient scaled by 2^(63 + b), less than 2^64 below the exact one,
  // so at most one unit below in its top 64 bits, `high`. Only when that
  // could cross the rounding's half or its next step (the bits below the
  // float's 24 at half - 1, half, or all ones) does the exact division decide.
  const int shift = std::countl_zero(digits);
  const u64 numerator = digits << shift;
  const Reciprocal& r = reciprocals_of_five[static_cast<std::size_t>(n)];
  const u128 product = static_cast<u128>(numerator) * r.value;
  const auto high = static_cast<u64>(product >> 64);  // 63 or 64 bits
  const int dropped = std::bit_width(high) - 24;
  const u64 mask = (u64{1} << dropped) - 1;
  const u64 below = high & mask;
  const u64 half = u64{1} << (dropped - 1);
  if (below - (half - 1) > 1 && below != mask) return nearest_float(high, 64 - r.scale - shift - n, true);
  const u128 wide = static_cast<u128>(numerator) << 64;
  const u64 five = powers_of_five[static_cast<std::size_t>(n)];
  return nearest_float(wide / five, -shift - 64 - n, wide % five != 0);
}

// The float nearest to digits x 10^exponent (digits not 0), ties to even;
// an infinity beyond the range, zero below it.
//
// The common case takes one double multiplication or division: digits below
// 2^53 and 10^0 ... 10^22 are exact doubles, so the double d is the exact
// value correctly rounded, and a value of 10^-22 ... 2^53 x 10^22 is a
// normal float. Rounding d to float gives the float nearest to the exact
// value unless d is itself halfway between two floats (its 29 bits below a
// float's 24 are 1 followed by zeros): there the exact value may lie to
// either side, or on the midpoint, and the exact conversion decides.
inline float nearest_float(const Decimal& decimal) noexcept {
  static_assert(FLT_EVAL_METHOD == 0, "double operations must round to double");
  static constexpr double exact_powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                            1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  constexpr int exact_power_limit = 22;
  constexpr u64 float_midpoint = u64{1} << 28, below_float = (u64{1} << 29) - 1;
  if (decimal.digits <= (u64{1} << 53) && decimal.exponent >= -exact_power_limit &&
      decimal.exponent <= exact_power_limit) {
    const auto digits = static_cast<double>(decimal.digits);
    const double d =
        decimal.exponent >= 0 ? digits * exact_powers[decimal.exponent] : digits / exact_powers[-decimal.exponent];
    if ((bit_cast<u64>(d) & below_float) != float_midpoint) return static_cast<float>(d);
  }
  return nearest_float_exactly(decimal);
}

// The opening that integer and real fields share: leading blanks and tabs,
// then an optional sign, which must not stand in the field's last column.
// `end` is set when that settles the field: 0 for a field blank throughout
// (the value zero), or the error number. Inlined into both, as the
// code was before they shared it.
struct NumberStart {
  Cursor cursor;
  Sign sign = Sign::none;
  std::optional<int> end;
};

[[gnu::always_inline]] inline NumberStart start_number(std::string_view field) noexcept {
  NumberStart start{Cursor{field}, Sign::none, std::nullopt};
  Cursor& c = start.cursor;
  c.skip_blanks();
  if (c.at_end()) {
    start.end = 0;
    return start;
  }
  const bool last = c.at_last();
  start.sign = c.take_sign();
  if (start.sign != Sign::none && last) start.end = error::sign_in_last_column;
  return start;
}

}  // namespace

// Blanks and tabs are skipped before the sign and among and after the digits;
// the character right after the sign must be a digit. A field with a
// character other than a digit, blank or tab fails with 2514 even when its
// digits are also out of range.
int read_integer_field(std::string_view field, std::int32_t& value) noexcept {
  auto [c, sign, end] = start_number(field);
  if (end) {
    if (*end == 0) value = 0;
    return *end;
  }
  if (!is_digit(c.peek())) return error::bad_integer;

  const std::uint64_t limit = sign == Sign::minus ? 2147483648u : 2147483647u;
  std::uint64_t magnitude = 0;  // held at limit + 1 once it is beyond the limit
  for (; !c.at_end(); ++c.at) {
    const char ch = c.peek();
    if (is_digit(ch)) {
      magnitude = std::min(magnitude * 10 + static_cast<unsigned>(ch - '0'), limit + 1);
    } else if (!is_blank(ch)) {
      return error::bad_integer;
    }
  }
  if (magnitude > limit) return error::integer_range;
  value = static_cast<std::int32_t>(sign == Sign::minus ? -static_cast<std::int64_t>(magnitude)
                                                        : static_cast<std::int64_t>(magnitude));
  return 0;
}

// After its first non-blank character, blanks and tabs anywhere in a real
// field are skipped. The exponent, typed after E or D or as a sign alone,
// must fit in a 16-bit integer (-32768 ... 32767).
int read_real_field(std::string_view field, int decimals, float& value) noexcept {
  auto [c, sign, end] = start_number(field);
  if (end) {
    if (*end == 0) value = 0.0f;
    return *end;
  }
  // Blanks at the end of the field change nothing from here on.
  c.text = without_trailing_blanks(c.text);

  // The digits and the point, in one pass: the integer part, then the
  // fraction, each as runs of digits and of blanks in turn. Leading zeros are
  // not significant (they leave `digits` at 0); digits past the 18th
  // significant one only move the point.
  Decimal decimal;
  for (;;) {
    for (unsigned digit; !c.at_end() && (digit = digit_value(c.peek())) < 10; ++c.at) {
      if (decimal.digits < below_18_digits) {
        decimal.digits = decimal.digits * 10 + digit;
      } else {
        ++decimal.exponent;
      }
    }
    if (c.at_end() || !is_blank(c.peek())) break;
    c.skip_blanks();
  }
  const bool point = c.take('.');
  while (point) {
    for (unsigned digit; !c.at_end() && (digit = digit_value(c.peek())) < 10; ++c.at) {
      if (decimal.digits < below_18_digits) {
        decimal.digits = decimal.digits * 10 + digit;
        --decimal.exponent;
      }
    }
    if (c.at_end() || !is_blank(c.peek())) break;
    c.skip_blanks();
  }

  if (!c.at_end()) {
    Sign exponent_sign = Sign::none;
    if (is_exponent_letter(c.peek())) {
      ++c.at;
      c.skip_blanks();
      exponent_sign = c.take_sign();
    } else {
      exponent_sign = c.take_sign();
      if (exponent_sign == Sign::none) return error::bad_real;
    }
    const int limit = exponent_sign == Sign::minus ? 32768 : 32767;
    int exponent = 0;  // held at limit + 1 once it is beyond the limit
    bool any_digit = false;
    for (; !c.at_end(); ++c.at) {
      const char ch = c.peek();
      if (is_digit(ch)) {
        exponent = std::min(exponent * 10 + (ch - '0'), limit + 1);
        any_digit = true;
      } else if (!is_blank(ch)) {
        return error::bad_real;
      }
    }
    if (!any_digit || exponent > limit) return error::bad_real;
    decimal.exponent += exponent_sign == Sign::minus ? -exponent : exponent;
  }
  if (!point) decimal.exponent -= decimals;

  const float magnitude = decimal.digits == 0 ? 0.0f : nearest_float(decimal);
  value = sign == Sign::minus ? -magnitude : magnitude;
  return 0;
}

void read_text_field(std::string_view field, std::span<char> item) noexcept {
  if (field.size() >= item.size()) {
    std::copy(field.end() - static_cast<std::ptrdiff_t>(item.size()), field.end(), item.begin());
  } else {
    std::fill(std::copy(field.begin(), field.end(), item.begin()), item.end(), ' ');
  }
}

}  // namespace records
