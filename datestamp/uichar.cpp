// SPDX-License-Identifier: MIT
#include "datestamp/datestamp.h"

namespace {
constexpr std::int32_t max_digits = 20;
}

void UICHAR(std::int32_t& IVAL, std::int32_t& NCHAR, char* STR) {
  if (NCHAR > max_digits) NCHAR = max_digits;
  // The magnitude is taken in unsigned arithmetic, so the most negative
  // integer has the digits of 2147483648 (its true magnitude) rather than
  // overflowing.
  const auto bits = static_cast<std::uint32_t>(IVAL);
  std::uint32_t v = IVAL < 0 ? 0u - bits : bits;
  for (std::int32_t k = NCHAR; k >= 1; --k) {
    STR[k - 1] = static_cast<char>('0' + v % 10);
    v /= 10;
  }
}
