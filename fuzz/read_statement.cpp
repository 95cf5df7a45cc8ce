// SPDX-License-Identifier: MIT
// Fuzz target: whole read statements on standard input.
//
// Input: byte 0 chooses how standard input is given (bit 0: a regular file,
// else a pipe) and the statement (bits 1-3):
//   0 "(I2)" into an integer, 1 "(F10.0)" into a real, 2 "(A1)" into one
//   character: the programs' three read statements;
//   3 "(A1024)" into 1024 characters: the whole record as it was taken;
//   4 "(Iw)", "(Fw.d)" or "(Aw)" of the width and decimals that bytes 1-3 give;
//   5-7 a format text and item kinds of the input's own (first line: the
//   format; second line: one letter per item, i, r, t for an 8-character
//   item or c for a constant text; the rest is standard input).
// The rest of the input is standard input. The same statement is run again
// and again until the run ends (at most most_statements times, below). Every
// statement must end in stored items or in a well-formed failure report with
// a number of the record layer; for the statements 0 to 4, each outcome must
// also be the one that follows from the lines of the input, and the line must
// be consumed exactly up to its end.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "records/conversions/input_fields.h"
#include "records/statements/format.h"

namespace {

constexpr std::uint16_t statement_number = 88;
// Statements an input runs at most. What one statement leaves for the next
// is only where standard input stands: the first statement binds unit 5,
// the second reads from where the first stopped, and any line (a lone LF or
// CR LF, Ctrl-Z, the end of input, 1025 characters) can stand at either
// place, so three statements reach every state of the layer. More only
// count more often: libFuzzer sorts an edge's count into classes up to 128
// and more, so at 128 every count that a branch taken once a statement can
// show is still reached.
constexpr int most_statements = 128;
// With a format the layer cannot keep, every statement checks its whole text
// again (thousands of characters, the same outcome each time): such an
// input runs the three statements that reach every state of standard input.
constexpr int most_statements_unkept = 3;
constexpr int most_items = 16;

// The item of one statement. Static, since a failure returns to the target
// past the frame that ran the statement.
struct Items {
  std::int32_t integer[most_items];
  float real[most_items];
  char text[most_items][8];
  char record[records::max_record_length];
};
Items items;

// What the statement must see and store, made afresh for each statement in
// buffers that last the fuzz run.
struct Oracle {
  char field[records::max_record_length];
  char text[records::max_record_length];
};
Oracle oracle;

// --- The lines of standard input -------------------------------------------

struct Line {
  int outcome;            // 0: a line; else -1, 3023 or 3024
  std::string_view text;  // the record, for outcome 0
  std::size_t next;       // where the next line starts (outcome 0 and -1)
};

// The next line from `pos`: CR LF or a lone LF ends it, a CR before any other
// byte is part of it; Ctrl-Z first on the line, or no byte at all, is the end
// of file; input that ends inside a line is 3023, a line beyond 1024
// characters 3024.
Line take_line(std::string_view input, std::size_t pos) {
  if (pos == input.size()) return {-1, {}, pos};
  if (input[pos] == 26) return {-1, {}, pos + 1};
  std::size_t end = input.find('\n', pos);
  std::size_t length = (end == std::string_view::npos ? input.size() : end) - pos;
  std::size_t record = length;
  if (end != std::string_view::npos && record > 0 && input[end - 1] == '\r') --record;
  // The 1025th character fails, even when the input ends after it, and a CR
  // that nothing follows is a character too.
  if (record > std::size_t(records::max_record_length)) return {3024, {}, 0};
  if (end == std::string_view::npos) return {3023, {}, 0};
  return {0, input.substr(pos, record), end + 1};
}

// --- Statements whose outcome follows from the line ----------------------------

struct Descriptor {
  char letter;  // 'I', 'F' or 'A'
  int width;
  int decimals;
  std::size_t text_length;  // the A item's length
};

void check_report(int exit_code, int error) {
  FUZZ_CHECK(velm::fuzz::checked_report(exit_code, velm::fuzz::standard_error_bytes(), statement_number).error ==
             error);
}

void run_known(const Descriptor& d, std::string_view input, bool regular_file) {
  char format_text[24];
  const int format_length = d.letter == 'F'
                                ? std::snprintf(format_text, sizeof format_text, "(F%d.%d)", d.width, d.decimals)
                                : std::snprintf(format_text, sizeof format_text, "(%c%d)", d.letter, d.width);
  const std::string_view format(format_text, std::size_t(format_length));
  char* const text = items.record + (sizeof items.record - d.text_length);
  const std::span<char> expected_text(oracle.text, d.text_length);
  const std::span<char> field_columns(oracle.field, std::size_t(d.width));
  const std::string_view field(field_columns.data(), field_columns.size());
  auto statement = [&] {
    records::begin_read({statement_number, records::default_unit, format});
    if (d.letter == 'I') records::transfer_integer(items.integer[0]);
    else if (d.letter == 'F') records::transfer_real(items.real[0]);
    else records::transfer_text(std::span<char>(text, d.text_length));
    records::end_statement();
  };

  // A read statement writes nothing until the report that ends the loop.
  velm::fuzz::reset_streams({});
  std::size_t pos = 0;
  for (int n = 0; n < most_statements; ++n) {
    const Line line = take_line(input, pos);
    // The field as the statement must see it: its columns of the line,
    // blanks beyond the line's end.
    std::fill(field_columns.begin(), field_columns.end(), ' ');
    if (line.outcome == 0) line.text.substr(0, field.size()).copy(field_columns.data(), field.size());
    std::int32_t integer = 0x5A5A5A5A;
    float real = -12345.5f;
    std::fill(expected_text.begin(), expected_text.end(), '#');
    int expected = line.outcome;
    if (expected == 0) {
      if (d.letter == 'I') expected = records::read_integer_field(field, integer);
      else if (d.letter == 'F') expected = records::read_real_field(field, d.decimals, real);
      else records::read_text_field(field, expected_text);
    }

    items.integer[0] = 0x5A5A5A5A;
    items.real[0] = -12345.5f;
    std::memset(text, '#', d.text_length);
    const int exit_code = velm::fuzz::run_until_exit(statement);

    if (expected != 0) {
      check_report(exit_code, expected);
      // The item keeps its value.
      FUZZ_CHECK(items.integer[0] == 0x5A5A5A5A);
      FUZZ_CHECK(std::memcmp(&items.real[0], &real, sizeof real) == 0);
      FUZZ_CHECK(std::all_of(text, text + d.text_length, [](char c) { return c == '#'; }));
      // Nothing beyond the line is consumed (after 3023 nothing is left;
      // how much of a line beyond the longest record is consumed is open).
      if (line.outcome != 3024) {
        const std::size_t next = line.outcome == 3023 ? input.size() : line.next;
        if (regular_file) FUZZ_CHECK(velm::fuzz::input_position() == next);
        else FUZZ_CHECK(velm::fuzz::unread_input() == input.substr(next));
      }
      return;
    }
    FUZZ_CHECK(exit_code == velm::fuzz::no_exit);
    FUZZ_CHECK(velm::fuzz::standard_error_bytes().empty());
    if (d.letter == 'I') FUZZ_CHECK(items.integer[0] == integer);
    else if (d.letter == 'F') FUZZ_CHECK(std::memcmp(&items.real[0], &real, sizeof real) == 0);
    else FUZZ_CHECK(std::memcmp(text, expected_text.data(), d.text_length) == 0);
    pos = line.next;
  }
}

// --- Statements of the input's own ---------------------------------------------

// Whether the layer keeps `format`'s tokens, so that only the first statement
// checks its text. A format that fails its check ends the input at the first
// statement, whatever this says.
bool kept_whole(std::string_view format) {
  std::size_t tokens = 0;
  return records::check_and_count(format, tokens) != 0 || records::can_be_kept(format.size(), tokens);
}

void run_own(std::string_view rest, bool regular_file) {
  std::size_t format_end = rest.find('\n');
  if (format_end == std::string_view::npos) return;
  std::size_t kinds_end = rest.find('\n', format_end + 1);
  if (kinds_end == std::string_view::npos) return;
  const std::string_view format = rest.substr(0, format_end);
  const std::string_view kinds =
      rest.substr(format_end + 1, std::min<std::size_t>(kinds_end - format_end - 1, most_items));
  const std::string_view input = rest.substr(kinds_end + 1);
  velm::fuzz::set_standard_input({reinterpret_cast<const std::uint8_t*>(input.data()), input.size()}, regular_file);
  const int statements = kept_whole(format) ? most_statements : most_statements_unkept;

  auto statement = [&] {
    records::begin_read({statement_number, records::default_unit, format});
    for (std::size_t i = 0; i < kinds.size(); ++i) {
      switch (kinds[i]) {
        case 'i': records::transfer_integer(items.integer[i]); break;
        case 'r': records::transfer_real(items.real[i]); break;
        case 't': records::transfer_text(std::span<char>(items.text[i])); break;
        case 'c': records::transfer_text(std::string_view("CONST")); break;
        default: break;
      }
    }
    records::end_statement();
  };
  velm::fuzz::reset_streams({});
  for (int n = 0; n < statements; ++n) {
    const int exit_code = velm::fuzz::run_until_exit(statement);
    if (exit_code == velm::fuzz::no_exit) continue;
    const velm::fuzz::Report report =
        velm::fuzz::checked_report(exit_code, velm::fuzz::standard_error_bytes(), statement_number);
    FUZZ_CHECK(velm::fuzz::is_record_error(report.error));
    FUZZ_CHECK(report.error != 3032 && report.error != 3033);
    return;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  velm::fuzz::prepare_statement_run();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const bool regular_file = (data[0] & 1) != 0;
  const int mode = (data[0] >> 1) & 7;
  std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (mode >= 5) {
    run_own(rest, regular_file);
    return 0;
  }
  Descriptor d{};
  switch (mode) {
    case 0: d = {'I', 2, 0, 0}; break;
    case 1: d = {'F', 10, 0, 0}; break;
    case 2: d = {'A', 1, 0, 1}; break;
    case 3: d = {'A', 1024, 0, 1024}; break;
    default: {
      if (rest.size() < 3) return 0;
      const auto b = [&](int i) { return std::uint8_t(rest[std::size_t(i)]); };
      d.letter = "IFA"[b(0) % 3];
      d.width = 1 + b(1) % 120;
      d.decimals = b(2) % 12;
      d.text_length = b(2);
      rest.remove_prefix(3);
    }
  }
  velm::fuzz::set_standard_input({reinterpret_cast<const std::uint8_t*>(rest.data()), rest.size()}, regular_file);
  run_known(d, rest, regular_file);
  return 0;
}
