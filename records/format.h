// Scanning of format texts: a parenthesised list of literals, I, F, E and A
// descriptors with optional repeat counts, scale factors (kP) and slashes.
// Blanks outside literals are ignored, letters may be either case, and commas
// are optional separators. Parenthesised groups inside a format are not
// accepted.
#pragma once

#include <cstdint>
#include <string_view>

namespace records {

// Numbers in a format text saturate here, far beyond any record length, so
// that no arithmetic on a width, decimal count or scale factor can overflow.
inline constexpr int format_number_limit = 1'000'000;

struct FormatToken {
  enum class Kind : std::uint8_t {
    literal,  // text: the characters between the apostrophes, '' still doubled
    slash,
    scale,    // value: k
    data,     // letter, repeat, width (0 for a bare A), decimals
    close,    // the closing parenthesis of the whole format
    error,    // value: the error number
  };
  Kind kind = Kind::error;
  char letter = 0;  // 'I', 'F', 'E' or 'A'
  int repeat = 1;
  int width = 0;
  int decimals = 0;
  int value = 0;
  std::string_view text;
};

// Position just after the opening parenthesis, or the error number (2516)
// as a negative value when the text does not begin with one.
int format_start(std::string_view format) noexcept;

// Reads the token at `pos` and moves `pos` past it.
FormatToken next_format_token(std::string_view format, int& pos) noexcept;

// Checks the whole format once. Returns 0 when every token is well formed up
// to the closing parenthesis, with nothing but blanks after it; otherwise the
// error number of the first fault (2516 malformed, 2533 zero repeat count).
int check_format(std::string_view format) noexcept;

// Calls out(c) for each character of a literal token's text, undoubling ''.
template <class Out>
void for_each_literal_char(std::string_view text, Out&& out) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    out(text[i]);
    if (text[i] == '\'') ++i;  // the second apostrophe of a pair
  }
}

}  // namespace records
