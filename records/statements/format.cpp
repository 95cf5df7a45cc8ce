// SPDX-License-Identifier: MIT
#include "records/statements/format.h"

#include <array>
#include <cstring>

#include "records/base/errors.h"

namespace records {
namespace {

// Reads an unsigned number whose digits may be separated by blanks; returns
// false when no digit is at the cursor. The value saturates at the format
// limit.
bool read_number(Cursor& f, int& value) {
  f.skip_blanks();
  if (f.at_end() || !is_digit(f.peek())) return false;
  long long v = 0;
  while (!f.at_end() && is_digit(f.peek())) {
    v = v * 10 + (f.text[f.at++] - '0');
    if (v > format_number_limit) v = format_number_limit;
    f.skip_blanks();
  }
  value = int(v);
  return true;
}

FormatToken token(FormatToken::Kind kind) {
  FormatToken t;
  t.kind = kind;
  return t;
}

FormatToken error_token(int number) {
  FormatToken t = token(FormatToken::Kind::error);
  t.value = number;
  return t;
}

// A data descriptor whose letter stands at the cursor; `repeat` came before it.
FormatToken data_descriptor(Cursor& f, int repeat) {
  FormatToken t = token(FormatToken::Kind::data);
  t.letter = to_upper(f.text[f.at++]);
  t.repeat = repeat;
  int w = 0;
  bool has_width = read_number(f, w);
  if (t.letter == 'A') {
    if (has_width && w == 0) return error_token(error::bad_format);
    t.width = has_width ? w : 0;
    return t;
  }
  if (!has_width || w == 0) return error_token(error::bad_format);
  t.width = w;
  if (t.letter == 'I') return t;
  f.skip_blanks();
  if (!f.take('.')) return error_token(error::bad_format);
  if (!read_number(f, t.decimals)) return error_token(error::bad_format);
  return t;
}

bool is_data_letter(char c) {
  c = to_upper(c);
  return c == 'I' || c == 'F' || c == 'E' || c == 'A';
}

// A literal whose opening apostrophe stands at the cursor.
FormatToken literal(Cursor& f) {
  const std::size_t begin = ++f.at;
  for (;;) {
    if (f.at_end()) return error_token(error::bad_format);
    if (f.peek() == '\'') {
      if (f.at + 1 < f.text.size() && f.text[f.at + 1] == '\'') {
        f.at += 2;
        continue;
      }
      break;
    }
    ++f.at;
  }
  FormatToken t = token(FormatToken::Kind::literal);
  t.text = f.text.substr(begin, f.at - begin);
  ++f.at;
  return t;
}

// A number at the cursor: a repeat count before a data descriptor, or with
// a sign or a following P a scale factor.
FormatToken counted(Cursor& f) {
  const Sign sign = f.take_sign();
  int n = 0;
  if (!read_number(f, n)) return error_token(error::bad_format);
  f.skip_blanks();
  if (f.take('P') || f.take('p')) {
    FormatToken t = token(FormatToken::Kind::scale);
    t.value = sign == Sign::minus ? -n : n;
    return t;
  }
  if (sign != Sign::none || f.at_end() || !is_data_letter(f.peek())) return error_token(error::bad_format);
  if (n == 0) return error_token(error::zero_repeat);
  return data_descriptor(f, n);
}

}  // namespace

FormatStart format_start(std::string_view format) noexcept {
  Cursor f{format};
  f.skip_blanks();
  if (!f.take('(')) return {0, error::bad_format};
  return {f.at, 0};
}

FormatToken next_format_token(Cursor& f) noexcept {
  for (;;) {
    f.skip_blanks();
    if (f.at_end()) return error_token(error::bad_format);
    switch (f.peek()) {
      case ',': ++f.at; continue;
      case ')': ++f.at; return token(FormatToken::Kind::close);
      case '/': ++f.at; return token(FormatToken::Kind::slash);
      case '\'': return literal(f);
      default:
        if (is_data_letter(f.peek())) return data_descriptor(f, 1);
        return counted(f);
    }
  }
}

int check_and_count(std::string_view format, std::size_t& count) noexcept {
  const FormatStart start = format_start(format);
  if (start.error != 0) return start.error;
  Cursor f{format, start.position};
  for (count = 1;; ++count) {
    const FormatToken t = next_format_token(f);
    if (t.kind == FormatToken::Kind::error) return t.value;
    if (t.kind == FormatToken::Kind::close) break;
  }
  f.skip_blanks();
  return f.at_end() ? 0 : error::bad_format;
}

int check_format(std::string_view format) noexcept {
  std::size_t count = 0;
  return check_and_count(format, count);
}

// --- Formats kept for the run -----------------------------------------------

namespace {

// Room for the formats of every program many times over: each holds about
// twenty formats of at most a dozen tokens and sixty characters. When it is
// full it is emptied and filled again; a format larger than all of it is
// read from its text.
struct KeptFormats {
  struct Entry {
    const char* address;  // the caller's text
    std::size_t size;
    std::size_t characters;  // its copy in `text`
    std::size_t first_token;
    std::size_t token_count;
  };
  std::array<Entry, 64> entry{};
  std::array<char, kept_format_characters> text{};
  std::array<FormatToken, kept_format_tokens> token{};
  std::size_t entries = 0, text_used = 0, tokens_used = 0;
};

// Initialised at compile time: no start-up code, and the pages of the pool
// that no format reaches are never touched.
constinit KeptFormats kept;

// Scans a checked format of `count` tokens into the kept tokens; false when
// it does not fit.
bool keep(std::string_view format, std::size_t count, std::span<const FormatToken>& tokens) {
  if (!can_be_kept(format.size(), count)) return false;
  if (kept.entries == kept.entry.size() || kept.text_used + format.size() > kept.text.size() ||
      kept.tokens_used + count > kept.token.size()) {
    kept.entries = kept.text_used = kept.tokens_used = 0;
  }
  // The tokens' literal texts point into the copy, which does not change.
  char* const copy = kept.text.data() + kept.text_used;
  std::memcpy(copy, format.data(), format.size());
  Cursor c{std::string_view(copy, format.size()), format_start(format).position};
  for (std::size_t i = 0; i < count; ++i) kept.token[kept.tokens_used + i] = next_format_token(c);
  kept.entry[kept.entries++] = {format.data(), format.size(), kept.text_used, kept.tokens_used, count};
  tokens = std::span<const FormatToken>(kept.token.data() + kept.tokens_used, count);
  kept.text_used += format.size();
  kept.tokens_used += count;
  return true;
}

bool find_kept(std::string_view format, std::span<const FormatToken>& tokens) {
  for (std::size_t i = 0; i < kept.entries; ++i) {
    const KeptFormats::Entry& e = kept.entry[i];
    if (e.address == format.data() && e.size == format.size() &&
        std::memcmp(kept.text.data() + e.characters, format.data(), format.size()) == 0) {
      tokens = std::span<const FormatToken>(kept.token.data() + e.first_token, e.token_count);
      return true;
    }
  }
  return false;
}

}  // namespace

FormatReader::FormatReader(std::string_view format) noexcept : text_{format} {
  if (find_kept(format, tokens_)) return;
  std::size_t count = 0;
  error_ = check_and_count(format, count);
  if (error_ != 0) return;
  if (!keep(format, count, tokens_)) start_ = text_.at = format_start(format).position;
}

FormatToken FormatReader::next() noexcept {
  if (!tokens_.empty()) return tokens_[index_++];
  return next_format_token(text_);
}

void FormatReader::restart() noexcept {
  index_ = 0;
  text_.at = start_;
}

}  // namespace records
