// Conversion of input fields: I, F and A.
#include "records/errors.h"
#include "records/input_fields.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <system_error>

namespace records {
namespace {


// Significant digits of a real field that take part in its value.
constexpr int significant_digits = 18;

constexpr bool is_blank(char c) noexcept { return c == ' ' || c == '\t'; }
constexpr bool is_digit(char c) noexcept { return c >= '0' && c <= '9'; }
constexpr bool is_sign(char c) noexcept { return c == '+' || c == '-'; }
constexpr bool is_exponent_letter(char c) noexcept {
  return c == 'E' || c == 'e' || c == 'D' || c == 'd';
}

// Position of the first character at or after `at` that is neither a blank
// nor a tab, or field.size().
std::size_t skip_blanks(std::string_view field, std::size_t at) noexcept {
  while (at < field.size() && is_blank(field[at])) ++at;
  return at;
}

// The significant digits of a real field, as an integer, and the power of
// ten it is to be multiplied by.
struct Decimal {
  std::uint64_t digits = 0;  // below 10^18
  int count = 0;             // significant digits in `digits`
  int exponent = 0;
};

// The float nearest to digits × 10^exponent (digits not 0), ties to even; an
// infinity beyond the range, zero below it.
float nearest_float(const Decimal& decimal) noexcept {
  // Digits and a power of ten that are both exact floats: one correctly
  // rounded multiplication or division gives the nearest float.
  constexpr float exact_powers[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f,
                                    1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
  constexpr int exact_power_limit = 10;
  if (decimal.digits <= (1u << 24) && decimal.exponent >= -exact_power_limit &&
      decimal.exponent <= exact_power_limit) {
    const auto digits = static_cast<float>(decimal.digits);
    return decimal.exponent >= 0 ? digits * exact_powers[decimal.exponent]
                                 : digits / exact_powers[-decimal.exponent];
  }

  constexpr float infinity = std::numeric_limits<float>::infinity();
  // digits × 10^exponent lies in [10^(magnitude-1), 10^magnitude).
  const int magnitude = decimal.exponent + decimal.count;
  if (magnitude > 39) return infinity;  // at least 1e39
  if (magnitude < -45) return 0.0f;     // below 1e-46, under half the least subnormal

  // "DIGITSeEXPONENT": at most 18 + 1 + 3 characters here.
  char text[32];
  char* const digits_end = std::to_chars(text, text + 18, decimal.digits).ptr;
  *digits_end = 'e';
  char* const end = std::to_chars(digits_end + 1, text + sizeof text, decimal.exponent).ptr;

  float value = 0.0f;
  const auto result = std::from_chars(text, end, value);
  if (result.ec == std::errc::result_out_of_range) {
    // The value is left unset: it rounded to an infinity or to zero.
    return magnitude > 0 ? infinity : 0.0f;
  }
  return value;
}

}  // namespace

// Blanks and tabs are skipped before the sign and among and after the digits;
// the character right after the sign must be a digit. A field with a
// character other than a digit, blank or tab fails with 2514 even when its
// digits are also out of range.
int read_integer_field(std::string_view field, std::int32_t& value) noexcept {
  std::size_t at = skip_blanks(field, 0);
  if (at == field.size()) {
    value = 0;
    return 0;
  }
  bool negative = false;
  if (is_sign(field[at])) {
    if (at == field.size() - 1) return error::sign_in_last_column;
    negative = field[at] == '-';
    ++at;
  }
  if (!is_digit(field[at])) return error::bad_integer;

  const std::uint64_t limit = negative ? 2147483648u : 2147483647u;
  std::uint64_t magnitude = 0;  // held at limit + 1 once it is beyond the limit
  for (; at < field.size(); ++at) {
    const char c = field[at];
    if (is_digit(c)) {
      magnitude = std::min(magnitude * 10 + static_cast<unsigned>(c - '0'), limit + 1);
    } else if (!is_blank(c)) {
      return error::bad_integer;
    }
  }
  if (magnitude > limit) return error::integer_range;
  value = static_cast<std::int32_t>(negative ? -static_cast<std::int64_t>(magnitude)
                                             : static_cast<std::int64_t>(magnitude));
  return 0;
}

// After its first non-blank character, blanks and tabs anywhere in a real
// field are skipped. The exponent, typed after E or D or as a sign alone,
// must fit in a 16-bit integer (-32768 ... 32767).
int read_real_field(std::string_view field, int decimals, float& value) noexcept {
  const std::size_t width = field.size();
  std::size_t at = skip_blanks(field, 0);
  if (at == width) {
    value = 0.0f;
    return 0;
  }
  bool negative = false;
  if (is_sign(field[at])) {
    if (at == width - 1) return error::sign_in_last_column;
    negative = field[at] == '-';
    ++at;
  }

  // The digits and the point. Leading zeros are not significant; digits past
  // the 18th significant one only move the point.
  Decimal decimal;
  bool point = false;
  for (; at < width; ++at) {
    const char c = field[at];
    if (is_digit(c)) {
      if (decimal.count == 0 && c == '0') {
        if (point) --decimal.exponent;
      } else if (decimal.count < significant_digits) {
        decimal.digits = decimal.digits * 10 + static_cast<unsigned>(c - '0');
        ++decimal.count;
        if (point) --decimal.exponent;
      } else if (!point) {
        ++decimal.exponent;
      }
    } else if (c == '.' && !point) {
      point = true;
    } else if (!is_blank(c)) {
      break;
    }
  }

  if (at < width) {
    const char c = field[at];
    bool exponent_negative = false;
    if (is_exponent_letter(c)) {
      at = skip_blanks(field, at + 1);
      if (at < width && is_sign(field[at])) exponent_negative = field[at++] == '-';
    } else if (is_sign(c)) {
      exponent_negative = c == '-';
      ++at;
    } else {
      return error::bad_real;
    }
    const int limit = exponent_negative ? 32768 : 32767;
    int exponent = 0;  // held at limit + 1 once it is beyond the limit
    bool any_digit = false;
    for (; at < width; ++at) {
      const char e = field[at];
      if (is_digit(e)) {
        exponent = std::min(exponent * 10 + (e - '0'), limit + 1);
        any_digit = true;
      } else if (!is_blank(e)) {
        return error::bad_real;
      }
    }
    if (!any_digit || exponent > limit) return error::bad_real;
    decimal.exponent += exponent_negative ? -exponent : exponent;
  }
  if (!point) decimal.exponent -= decimals;

  const float magnitude = decimal.count == 0 ? 0.0f : nearest_float(decimal);
  value = negative ? -magnitude : magnitude;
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
