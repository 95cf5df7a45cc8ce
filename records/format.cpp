/*
 * Splits a format text into tokens, one call at a time, with no state beyond the caller's
 * position. format_start steps over the opening parenthesis, and next_format_token then moves that
 * position forward through the list. check_format runs the same two functions over the whole text
 * and reports the first error. Errors come back as tokens carrying a number, so a caller's loop
 * has to stop on an error token as well as on the closing one.
 */
#include "records/errors.h"
#include "records/format.h"

namespace records {
namespace {


bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
char upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

// Position of the next character other than a blank, or the text's size.
int skip_blanks(std::string_view f, int pos) {
  while (pos < int(f.size()) && is_blank(f[pos])) ++pos;
  return pos;
}

// Reads an unsigned number whose digits may be separated by blanks; returns
// false when no digit is at `pos`. The value saturates at the format limit.
bool read_number(std::string_view f, int& pos, int& value) {
  pos = skip_blanks(f, pos);
  if (pos >= int(f.size()) || !is_digit(f[pos])) return false;
  long long v = 0;
  while (pos < int(f.size()) && is_digit(f[pos])) {
    v = v * 10 + (f[pos] - '0');
    // Clamping after each digit keeps the next step at 10'000'009 or less, while the digits beyond
    // the limit are still consumed.
    if (v > format_number_limit) v = format_number_limit;
    // Skipping blanks here joins split digits, so "F1 0.2" has width 10, and leaves `pos` on the
    // next significant character.
    pos = skip_blanks(f, pos + 1);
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

// A data descriptor whose letter stands at `pos`; `repeat` came before it.
FormatToken data_descriptor(std::string_view f, int& pos, int repeat) {
  FormatToken t = token(FormatToken::Kind::data);
  t.letter = upper(f[pos++]);
  t.repeat = repeat;
  int w = 0;
  bool has_width = read_number(f, pos, w);
  if (t.letter == 'A') {
    // Width 0 stands for a bare A in the token, so a written "A0" has to be refused here or the
    // two would look alike.
    if (has_width && w == 0) return error_token(error::bad_format);
    t.width = has_width ? w : 0;
    return t;
  }
  if (!has_width || w == 0) return error_token(error::bad_format);
  t.width = w;
  if (t.letter == 'I') return t;
  pos = skip_blanks(f, pos);
  if (pos >= int(f.size()) || f[pos] != '.') return error_token(error::bad_format);
  ++pos;
  // Unlike the width, a decimal count of 0 is accepted, as in "F5.0".
  if (!read_number(f, pos, t.decimals)) return error_token(error::bad_format);
  return t;
}

bool is_data_letter(char c) {
  c = upper(c);
  return c == 'I' || c == 'F' || c == 'E' || c == 'A';
}

}  // namespace

// A successful result is at least 1, so the sign alone tells a position from an error.
int format_start(std::string_view f) noexcept {
  int pos = skip_blanks(f, 0);
  if (pos >= int(f.size()) || f[pos] != '(') return -error::bad_format;
  return pos + 1;
}

FormatToken next_format_token(std::string_view f, int& pos) noexcept {
  for (;;) {
    pos = skip_blanks(f, pos);
    if (pos >= int(f.size())) return error_token(error::bad_format);
    char c = f[pos];
    if (c == ',') {
      ++pos;
      continue;
    }
    if (c == ')') {
      ++pos;
      return token(FormatToken::Kind::close);
    }
    if (c == '/') {
      ++pos;
      return token(FormatToken::Kind::slash);
    }
    if (c == '\'') {
      int begin = ++pos;
      for (;;) {
        if (pos >= int(f.size())) return error_token(error::bad_format);
        if (f[pos] == '\'') {
          // A doubled apostrophe stays in the text: 'it''s' yields the five characters it''s. The
          // token's text is a view into `f` and must not outlive its characters.
          if (pos + 1 < int(f.size()) && f[pos + 1] == '\'') {
            pos += 2;
            continue;
          }
          break;
        }
        ++pos;
      }
      FormatToken t = token(FormatToken::Kind::literal);
      t.text = f.substr(begin, pos - begin);
      ++pos;
      return t;
    }
    if (is_data_letter(c)) return data_descriptor(f, pos, 1);
    // A number: a repeat count before a data descriptor, or with a sign or
    // a following P a scale factor.
    bool negative = false, signed_number = false;
    if (c == '+' || c == '-') {
      negative = c == '-';
      signed_number = true;
      ++pos;
    }
    int n = 0;
    if (!read_number(f, pos, n)) return error_token(error::bad_format);
    pos = skip_blanks(f, pos);
    // P is tested before the repeat count rules, so "0P" is a valid scale factor while "0I5" is a
    // zero repeat.
    if (pos < int(f.size()) && upper(f[pos]) == 'P') {
      ++pos;
      FormatToken t = token(FormatToken::Kind::scale);
      t.value = negative ? -n : n;
      return t;
    }
    if (signed_number || pos >= int(f.size()) || !is_data_letter(f[pos])) return error_token(error::bad_format);
    if (n == 0) return error_token(error::zero_repeat);
    return data_descriptor(f, pos, n);
  }
}

int check_format(std::string_view f) noexcept {
  int pos = format_start(f);
  if (pos < 0) return -pos;
  for (;;) {
    // Every token other than an error moves `pos` forward, so this loop ends even when the closing
    // parenthesis is absent.
    FormatToken t = next_format_token(f, pos);
    if (t.kind == FormatToken::Kind::error) return t.value;
    if (t.kind == FormatToken::Kind::close) break;
  }
  return skip_blanks(f, pos) == int(f.size()) ? 0 : error::bad_format;
}

}  // namespace records
