// Decimal text of an integer, as the record layer writes integers and numbers
// in its messages.
#pragma once

#include <span>
#include <string_view>

namespace records {

// Writes `value` into `out` as its decimal digits, without leading zeros and
// with a minus sign when negative; returns the text, a view into `out`.
inline std::string_view decimal_text(long long value, std::span<char, 24> out) noexcept {
  unsigned long long v = value < 0 ? 0ULL - static_cast<unsigned long long>(value) : value;
  std::size_t n = out.size();
  do {
    out[--n] = char('0' + v % 10);
    v /= 10;
  } while (v != 0);
  if (value < 0) out[--n] = '-';
  return {out.data() + n, out.size() - n};
}

}  // namespace records
