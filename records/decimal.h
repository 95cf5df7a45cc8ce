// SPDX-License-Identifier: MIT
// Decimal text of an integer, as the record layer writes integers and numbers
// in its messages.
#pragma once

#include <charconv>
#include <span>
#include <string_view>

namespace records {

// Writes `value` into `out` as its decimal digits, without leading zeros and
// with a minus sign when negative; returns the text, a view into `out`.
// Twenty columns hold any 64-bit integer with its sign.
inline std::string_view decimal_text(long long value, std::span<char, 24> out) noexcept {
  const auto end = std::to_chars(out.data(), out.data() + out.size(), value).ptr;
  return {out.data(), static_cast<std::size_t>(end - out.data())};
}

}  // namespace records
