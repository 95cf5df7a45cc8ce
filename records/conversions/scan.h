// SPDX-License-Identifier: MIT
// Scanning of the texts the record layer reads: format texts and input
// fields. Both skip blanks (spaces and tabs) in the same places, take an
// optional sign the same way and read decimal digits.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace records {

constexpr bool is_blank(char c) noexcept { return c == ' ' || c == '\t'; }
constexpr bool is_digit(char c) noexcept { return c >= '0' && c <= '9'; }
constexpr char to_upper(char c) noexcept { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

enum class Sign : char { none, plus, minus };

// `text` without the blanks at its end. Eight characters at a time: read as
// the bytes of one word, the last character in the top byte, each byte that
// is neither a space nor a tab gets its top bit set, and the leading zero
// bits count the blanks.
inline std::string_view without_trailing_blanks(std::string_view text) noexcept {
  constexpr std::uint64_t ones = 0x0101'0101'0101'0101, tops = 0x80 * ones;
  // The top bit of each non-zero byte: 7-bit halves plus 0x7f never carry
  // into the next byte.
  constexpr auto non_zero_bytes = [](std::uint64_t word) { return (((word & ~tops) + ~tops) | word) & tops; };
  std::size_t size = text.size();
  if (size == 0 || !is_blank(text[size - 1])) return text;
  while (size >= 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + size - 8, sizeof word);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    const std::uint64_t non_blanks = non_zero_bytes(word ^ (' ' * ones)) & non_zero_bytes(word ^ ('\t' * ones));
    size -= static_cast<std::size_t>(std::countl_zero(non_blanks)) / 8;
    if (non_blanks != 0) return text.substr(0, size);
  }
  while (size > 0 && is_blank(text[size - 1])) --size;
  return text.substr(0, size);
}

// A position in a text, moved forward as the text is read.
struct Cursor {
  std::string_view text;
  std::size_t at = 0;

  bool at_end() const noexcept { return at >= text.size(); }
  // The character at the cursor; only when !at_end().
  char peek() const noexcept { return text[at]; }
  // The cursor stands on the text's last character.
  bool at_last() const noexcept { return at + 1 == text.size(); }
  void skip_blanks() noexcept {
    while (at < text.size() && is_blank(text[at])) ++at;
  }
  // Takes a '+' or '-' at the cursor, if one is there.
  Sign take_sign() noexcept {
    if (at_end() || (text[at] != '+' && text[at] != '-')) return Sign::none;
    return text[at++] == '-' ? Sign::minus : Sign::plus;
  }
  // Takes `c` at the cursor, if it is there.
  bool take(char c) noexcept {
    if (at_end() || text[at] != c) return false;
    ++at;
    return true;
  }
};

}  // namespace records
