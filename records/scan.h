// SPDX-License-Identifier: MIT
// Scanning of the texts the record layer reads: format texts and input
// fields. Both skip blanks (spaces and tabs) in the same places, take an
// optional sign the same way and read decimal digits.
#pragma once

#include <cstddef>
#include <string_view>

namespace records {

constexpr bool is_blank(char c) noexcept { return c == ' ' || c == '\t'; }
constexpr bool is_digit(char c) noexcept { return c >= '0' && c <= '9'; }
constexpr char to_upper(char c) noexcept { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

enum class Sign : char { none, plus, minus };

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
