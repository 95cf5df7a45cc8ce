#include "records/real_digits.h"

#include <charconv>
#include <cmath>

namespace records {

DigitString decimal_digits(float value) noexcept { return decimal_digits(double(value)); }

DigitString decimal_digits(double value) noexcept {
  DigitString s;
  s.digits.fill('0');
  s.exponent = 0;
  if (value == 0.0) return s;

  // std::to_chars with a precision gives the exact decimal value of the
  // value rounded to 17 digits after the first, ties to even, as printf's
  // "%.17e" does: "d.ddddddddddddddddde+XX" (two or more exponent digits).
  // real_sweep checks these digits against a big-integer expansion for
  // every float.
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, std::fabs(value),
                                    std::chars_format::scientific, DigitString::size - 1);
  s.digits[0] = text[0];
  for (int i = 1; i < DigitString::size; ++i) s.digits[i] = text[i + 1];

  const char* p = text + DigitString::size + 2;  // just after the 'e'
  const bool negative = *p++ == '-';
  int magnitude = 0;
  for (; p < result.ptr; ++p) magnitude = magnitude * 10 + (*p - '0');
  // d1.d2... x 10^x is 0.d1 d2... x 10^(x + 1).
  s.exponent = (negative ? -magnitude : magnitude) + 1;
  return s;
}

void round_to_kept(DigitString& s, long long kept) noexcept {
  if (kept < 0 || kept >= DigitString::size) return;
  const auto first = static_cast<int>(kept);
  bool up = s.digits[first] > '5';
  if (s.digits[first] == '5') {
    for (int i = first + 1; i < DigitString::size && !up; ++i) up = s.digits[i] != '0';
  }
  for (int i = first; i < DigitString::size; ++i) s.digits[i] = '0';
  if (!up) return;

  int i = first - 1;
  while (i >= 0 && s.digits[i] == '9') s.digits[i--] = '0';
  if (i >= 0) {
    ++s.digits[i];
  } else {
    s.digits[0] = '1';
    ++s.exponent;
  }
}

}  // namespace records
