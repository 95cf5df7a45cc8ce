// SPDX-License-Identifier: MIT
// Scanning of format texts: a parenthesised list of literals, I, F, E and A
// descriptors with optional repeat counts, scale factors (kP) and slashes.
// Blanks outside literals are ignored, letters may be either case, and commas
// are optional separators. Parenthesised groups inside a format are not
// accepted.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "records/conversions/scan.h"

namespace records {

// Numbers in a format text saturate here, far beyond any record length, so
// that no arithmetic on a width, decimal count or scale factor can overflow.
inline constexpr int format_number_limit = 1'000'000;

struct FormatToken {
  enum class Kind : std::uint8_t {
    literal,  // text: the characters between the apostrophes, '' still doubled
    slash,
    scale,  // value: k
    data,   // letter, repeat, width (0 for a bare A), decimals
    close,  // the closing parenthesis of the whole format
    error,  // value: the error number
  };
  Kind kind = Kind::error;
  char letter = 0;  // 'I', 'F', 'E' or 'A'
  int repeat = 1;
  int width = 0;
  int decimals = 0;
  int value = 0;
  std::string_view text;
};

// Where a format's tokens begin: just after its opening parenthesis, or the
// error 2516 when the text does not begin with one.
struct FormatStart {
  std::size_t position;
  int error;  // 0 when the format begins well
};

FormatStart format_start(std::string_view format) noexcept;

// Reads the token at the cursor and moves the cursor past it.
FormatToken next_format_token(Cursor& format) noexcept;

// Checks the whole format once. Returns 0 when every token is well formed up
// to the closing parenthesis, with nothing but blanks after it; otherwise the
// error number of the first fault (2516 malformed, 2533 zero repeat count).
int check_format(std::string_view format) noexcept;
// The same, also counting the tokens up to and including the closing
// parenthesis into `count`.
int check_and_count(std::string_view format, std::size_t& count) noexcept;

// The most characters and tokens of a format that can be kept; a larger one
// is read from its text at every statement.
inline constexpr std::size_t kept_format_characters = 4096;
inline constexpr std::size_t kept_format_tokens = 512;
constexpr bool can_be_kept(std::size_t characters, std::size_t tokens) noexcept {
  return characters <= kept_format_characters && tokens <= kept_format_tokens;
}

// The tokens of one format text in order, up to and including its closing
// parenthesis, with format reversion's way back to the first of them.
//
// A format is scanned once per statement site, not at every statement: the
// first statement that uses a text checks it and keeps its tokens for the
// rest of the run, found again by the text's address and length and
// confirmed by its characters (a caller may reuse a buffer for another
// format). Formats too long to keep are read from their text each time, with
// the same tokens.
class FormatReader {
 public:
  // Checks `format` (check_format); error() tells the result. The text must
  // outlive the reader.
  FormatReader() = default;
  explicit FormatReader(std::string_view format) noexcept;
  int error() const noexcept { return error_; }
  // The next token; only after error() == 0, and not past the closing one.
  FormatToken next() noexcept;
  // Back to the first token after the opening parenthesis.
  void restart() noexcept;

 private:
  std::span<const FormatToken> tokens_;  // empty when read from the text
  std::size_t index_ = 0;
  Cursor text_;
  std::size_t start_ = 0;
  int error_ = 0;
};

// Calls out(c) for each character of a literal token's text, undoubling ''.
template <class Out>
void for_each_literal_char(std::string_view text, Out&& out) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    out(text[i]);
    if (text[i] == '\'') ++i;  // the second apostrophe of a pair
  }
}

}  // namespace records
