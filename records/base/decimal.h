// SPDX-License-Identifier: MIT
// Decimal digits of integers: how many a number has, and its decimal text as
// the record layer writes integers and numbers in its messages.
#pragma once

#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <span>
#include <string_view>

namespace records {

// The number of decimal digits of a non-zero integer: a guess from its bit
// length (1233 / 2^12 is log10(2) from above, close enough below 2^64), then
// one comparison.
constexpr int digit_count(std::uint64_t n) noexcept {
  constexpr auto powers_of_ten = [] {
    std::array<std::uint64_t, 20> p{};  // 10^0 ... 10^19
    p[0] = 1;
    for (std::size_t i = 1; i < p.size(); ++i) p[i] = p[i - 1] * 10;
    return p;
  }();
  const int guess = (std::bit_width(n) * 1233) >> 12;  // digits - 1 or digits
  return guess + (n >= powers_of_ten[static_cast<std::size_t>(guess)] ? 1 : 0);
}

// Writes `value` into `out` as its decimal digits, without leading zeros and
// with a minus sign when negative; returns the text, a view into `out`.
// Twenty columns hold any 64-bit integer with its sign.
inline std::string_view decimal_text(long long value, std::span<char, 24> out) noexcept {
  const auto end = std::to_chars(out.data(), out.data() + out.size(), value).ptr;
  return {out.data(), static_cast<std::size_t>(end - out.data())};
}

}  // namespace records
