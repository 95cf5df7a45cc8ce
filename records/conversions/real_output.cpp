// SPDX-License-Identifier: MIT
#include "records/conversions/real_output.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "records/conversions/real_digits.h"

namespace records {
namespace {

void fill(std::span<char> field, char c) noexcept { std::memset(field.data(), c, field.size()); }

// Fields are a few columns wide: plain loops beat calls to memset and memcpy.
char* put_chars(char* out, long long count, char c) noexcept {
  for (long long i = 0; i < count; ++i) *out++ = c;
  return out;
}

// Writes `count` digits of `s` from digit position `first` on (d1 is position
// 1); positions before d1 and after d18 are zeros.
char* put_digits(char* out, const DigitString& s, long long first, long long count) noexcept {
  for (long long j = first; j < first + count; ++j) {
    *out++ = j >= 1 && j <= DigitString::size ? s.digits[static_cast<std::size_t>(j - 1)] : '0';
  }
  return out;
}

// What a field holds right of its sign and optional leading 0.
struct Body {
  long long length;    // columns
  bool integer_digit;  // a digit is written before the point
  bool all_zero;       // every digit written is 0
};

// Places sign, leading 0 and blanks around a body of `body.length` columns
// and returns where the body starts, or nullptr after filling the field with
// asterisks because it does not fit. A negative value needs two free columns
// for the leading 0 even when its sign is then left out.
char* place(std::span<char> field, Body body, bool negative) noexcept {
  const auto width = static_cast<long long>(field.size());
  const long long free = width - body.length;
  if (free < 0) {
    fill(field, '*');
    return nullptr;
  }
  const bool zero_before_point = !body.integer_digit && free >= (negative ? 2 : 1);
  const bool sign = negative && !body.all_zero;
  const long long blanks = free - zero_before_point - sign;
  if (blanks < 0) {
    fill(field, '*');
    return nullptr;
  }
  char* out = put_chars(field.data(), blanks, ' ');
  if (sign) *out++ = '-';
  if (zero_before_point) *out++ = '0';
  return out;
}

// Fw.d with scale factor k: the decimal point sits after digit e + k. A zero
// keeps exponent 0, so under k > 0 it shows k integer digits 0 ("00.00000"
// under 2PF10.5), as the same rule gives "0.0000E-01" under 1PE12.4. When
// e + k + d >= w the integer digits and decimals cannot fit; a lower bound of
// e tells that for most such values without their digits.
void fixed_field(double value, long long decimals, long long scale, std::span<char> field) noexcept {
  const auto width = static_cast<long long>(field.size());
  if (value != 0.0 && decimal_exponent_estimate(value) + scale + decimals >= width) return fill(field, '*');
  const DigitString s = fixed_digits(value, decimals + scale);
  const long long point = s.exponent + scale;
  const long long integer = std::max(point, 0LL);
  // With point + decimals <= 0 every position written lies before d1.
  const Body body{integer + 1 + decimals, integer > 0, value == 0.0 || point + decimals <= 0};
  char* out = place(field, body, std::signbit(value) && value != 0.0);
  if (out == nullptr) return;
  out = put_digits(out, s, 1, integer);
  *out++ = '.';
  put_digits(out, s, point + 1, decimals);
}

// Ew.d with scale factor k. k > 0: k digits before the point and d - k + 1
// after it; k > d + 1 gives asterisks. k = 0: the point and d digits.
// Our choice for k < 0: the point, |k| zeros and d + k significant digits,
// so the value keeps d + k digits; k <= -d, which would leave none, gives
// asterisks. The sign is left out when no digit of the mantissa is non-zero
// (only E w.0 with k = 0 writes no digit of a non-zero value); the exponent's
// digits do not count.
void exponent_field(double value, long long decimals, long long scale, std::span<char> field) noexcept {
  long long kept;
  if (scale > 0) {
    kept = decimals + 1;
    if (scale > kept) return fill(field, '*');
  } else {
    kept = decimals + scale;
    if (scale < 0 && kept <= 0) return fill(field, '*');
  }
  const DigitString s = exponent_digits(value, kept);
  const long long exponent = s.exponent - scale;
  const long long magnitude = exponent < 0 ? -exponent : exponent;
  if (magnitude > 999) return fill(field, '*');

  const long long mantissa = scale > 0 ? decimals + 2 : decimals + 1;
  const Body body{mantissa + 4, scale > 0, value == 0.0 || kept == 0};
  char* out = place(field, body, std::signbit(value) && value != 0.0);
  if (out == nullptr) return;
  if (scale > 0) {
    out = put_digits(out, s, 1, scale);
    *out++ = '.';
    out = put_digits(out, s, scale + 1, decimals - scale + 1);
  } else {
    *out++ = '.';
    out = put_digits(out, s, scale + 1, decimals);
  }
  if (magnitude <= 99) *out++ = 'E';
  *out++ = exponent < 0 ? '-' : '+';
  if (magnitude > 99) *out++ = static_cast<char>('0' + magnitude / 100);
  *out++ = static_cast<char>('0' + magnitude / 10 % 10);
  *out = static_cast<char>('0' + magnitude % 10);
}

}  // namespace

// The field is field.size() columns (desc.width by contract); nothing outside
// it is touched, whatever the descriptor.
void convert_real(double value, RealField desc, std::span<char> field) noexcept {
  if (field.empty()) return;
  if (std::isnan(value)) return fill(field, '?');
  if (std::isinf(value)) return fill(field, value > 0 ? '+' : '-');
  if (desc.decimals < 0) return fill(field, '*');
  if (desc.layout == RealLayout::fixed) {
    fixed_field(value, desc.decimals, desc.scale, field);
  } else {
    exponent_field(value, desc.decimals, desc.scale, field);
  }
}

}  // namespace records
