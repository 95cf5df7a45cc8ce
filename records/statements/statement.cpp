// SPDX-License-Identifier: MIT
// Write and read statements: the format state of the one open statement and
// the record under construction, which output.cpp sends to the console.
#include "records/statements/statement.h"

#include <algorithm>
#include <cstring>

#include "records/base/decimal.h"
#include "records/base/errors.h"
#include "records/base/failure.h"
#include "records/conversions/input_fields.h"
#include "records/conversions/real_output.h"
#include "records/statements/format.h"
#include "records/statements/input_line.h"
#include "records/statements/output.h"

namespace records {
namespace {

enum class Direction : std::uint8_t { write, read };

// The statement between its begin operation and end_statement. Only one
// exists at a time; nothing of it outlives the statement.
struct OpenStatement {
  Direction direction = Direction::write;
  bool list_directed = false;
  std::uint16_t number = 0;

  FormatReader format;  // the format's tokens, from the next one on
  FormatToken descriptor{};
  int repeats_left = 0;
  bool served_data = false;
  int scale = 0;

  char record[max_record_length];
  int column = 1;  // current column, from 1
  int length = 0;  // output: highest column written; input: the line's length
};

OpenStatement statement;

[[noreturn]] void fail(int error) { fail_run(error, {true, statement.number}); }

// --- Output records ---------------------------------------------------------

void begin_record() {
  std::memset(statement.record, ' ', sizeof statement.record);
  statement.column = 1;
  statement.length = 0;
}

// Sends the record to standard output.
void send_record() {
  const std::string_view record(statement.record, std::size_t(statement.length));
  if (int error = send_console_record(record); error != 0) fail(error);
}

// The w columns of the next field; the current column moves past them.
std::span<char> take_field(int width) {
  if (statement.column - 1 + width > max_record_length) fail(error::beyond_record);
  std::span<char> field(statement.record + statement.column - 1, std::size_t(width));
  statement.column += width;
  if (statement.direction == Direction::write) statement.length = std::max(statement.length, statement.column - 1);
  return field;
}

void put_char(char c) { take_field(1)[0] = c; }

void put_text(std::string_view text) {
  for (char c : text) put_char(c);
}

void put_literal(std::string_view text) {
  for_each_literal_char(text, [](char c) { put_char(c); });
}

// --- Input records ----------------------------------------------------------

void read_record() {
  int length = 0;
  if (int error = read_input_record(std::span<char, max_record_length>(statement.record), length); error != 0)
    fail(error);
  // Columns beyond the end of the line read as blanks.
  std::memset(statement.record + length, ' ', sizeof statement.record - std::size_t(length));
  statement.column = 1;
  statement.length = length;
}

// --- The format -------------------------------------------------------------

// Ends the current record and begins the next: sent on output, read on input.
void next_record() {
  if (statement.direction == Direction::write) {
    send_record();
    begin_record();
  } else {
    read_record();
  }
}

// Carries out one token that is not a data descriptor.
void carry_out(const FormatToken& token) {
  switch (token.kind) {
    case FormatToken::Kind::literal:
      if (statement.direction == Direction::read) fail(error::literal_in_read);
      put_literal(token.text);
      return;
    case FormatToken::Kind::slash: next_record(); return;
    case FormatToken::Kind::scale: statement.scale = token.value; return;
    case FormatToken::Kind::error: fail(token.value);
    case FormatToken::Kind::data:
    case FormatToken::Kind::close: return;
  }
}

// Scans the format up to the data descriptor that serves the next item,
// carrying out what stands before it and reverting at the closing parenthesis.
const FormatToken& next_descriptor() {
  if (statement.repeats_left > 0) {
    --statement.repeats_left;
    return statement.descriptor;
  }
  for (;;) {
    FormatToken token = statement.format.next();
    if (token.kind == FormatToken::Kind::data) {
      statement.descriptor = token;
      statement.repeats_left = token.repeat - 1;
      statement.served_data = true;
      return statement.descriptor;
    }
    if (token.kind == FormatToken::Kind::close) {
      if (!statement.served_data) fail(error::no_data_descriptor);
      next_record();
      statement.format.restart();
      continue;
    }
    carry_out(token);
  }
}

// Carries out the rest of the format up to its next data descriptor or its
// closing parenthesis.
void finish_format() {
  if (statement.repeats_left > 0) return;
  for (;;) {
    FormatToken token = statement.format.next();
    if (token.kind == FormatToken::Kind::data || token.kind == FormatToken::Kind::close) return;
    carry_out(token);
  }
}

void begin(const Statement& s, Direction direction) {
  statement.direction = direction;
  statement.number = s.number;
  statement.list_directed = !s.format.has_value();
  statement.repeats_left = 0;
  statement.served_data = false;
  statement.scale = 0;
  if (!statement.list_directed) {
    statement.format = FormatReader(*s.format);
    if (int error = statement.format.error(); error != 0) fail(error);
  }
}

// --- Item conversions -------------------------------------------------------

// Writes `value` right-aligned in `field`, asterisks when it does not fit.
void write_integer(std::int32_t value, std::span<char> field) {
  char buffer[24];
  std::string_view digits = decimal_text(value, buffer);
  if (digits.size() > field.size()) {
    std::fill(field.begin(), field.end(), '*');
    return;
  }
  std::fill(field.begin(), field.end() - digits.size(), ' ');
  std::copy(digits.begin(), digits.end(), field.end() - digits.size());
}

// Writes a character item into its A field: right-aligned when the field is
// wider, cut to the field when it is narrower.
void write_text(std::string_view item, std::span<char> field) {
  if (field.size() >= item.size()) {
    std::copy(item.begin(), item.end(), field.end() - item.size());
  } else {
    std::copy_n(item.begin(), field.size(), field.begin());
  }
}

RealField real_field(const FormatToken& d) {
  return {d.letter == 'F' ? RealLayout::fixed : RealLayout::exponent, d.width, d.decimals, statement.scale};
}

// Each list-directed item is preceded by one blank column: the first item's
// blank is the record's carriage control.
void list_directed_separator() { put_char(' '); }

// A list-directed real: 1PE15.7.
constexpr RealField list_directed_real{RealLayout::exponent, 15, 7, 1};

// Fails unless the descriptor is of the letter the item needs.
void require(const FormatToken& d, char letter) {
  if (d.letter == letter || (letter == 'F' && d.letter == 'E')) return;
  fail(d.letter == 'F' || d.letter == 'E' ? error::not_real : error::not_integer);
}

std::string_view as_input(std::span<char> field) { return {field.data(), field.size()}; }

// The A field that serves a character item of `length` characters; a bare A
// takes the item's own length, and an empty item under it has no field.
std::span<char> text_field(std::size_t length) {
  const FormatToken& d = next_descriptor();
  require(d, 'A');
  const int w = d.width == 0 ? int(length) : d.width;
  return w == 0 ? std::span<char>() : take_field(w);
}

// Writes a real item of either precision through the next F or E
// descriptor, or list-directed.
template <class Real>
void write_real(Real item) {
  if (statement.list_directed) {
    list_directed_separator();
    convert_real(item, list_directed_real, take_field(list_directed_real.width));
    return;
  }
  const FormatToken& d = next_descriptor();
  require(d, 'F');
  convert_real(item, real_field(d), take_field(d.width));
}

}  // namespace

void begin_write(const Statement& s) {
  open_console_line();
  begin(s, Direction::write);
  begin_record();
}

void begin_read(const Statement& s) {
  begin(s, Direction::read);
  if (statement.list_directed) fail(error::bad_format);
  read_record();
}

void transfer_integer(std::int32_t& item) {
  if (statement.list_directed) {
    list_directed_separator();
    char buffer[24];
    put_text(decimal_text(item, buffer));
    return;
  }
  const FormatToken& d = next_descriptor();
  require(d, 'I');
  std::span<char> field = take_field(d.width);
  if (statement.direction == Direction::write) {
    write_integer(item, field);
  } else if (int error = read_integer_field(as_input(field), item); error != 0) {
    fail(error);
  }
}

void transfer_real(double& item) {
  if (statement.direction == Direction::read) fail(error::not_real);
  write_real(item);
}

void transfer_real(float& item) {
  if (statement.direction == Direction::write) return write_real(item);
  const FormatToken& d = next_descriptor();
  require(d, 'F');
  if (int error = read_real_field(as_input(take_field(d.width)), d.decimals, item); error != 0) fail(error);
}

void transfer_text(std::span<char> item) {
  if (statement.direction == Direction::write) {
    transfer_text(std::string_view(item.data(), item.size()));
    return;
  }
  std::span<char> field = text_field(item.size());
  if (!field.empty()) read_text_field(as_input(field), item);
}

void transfer_text(std::string_view item) {
  if (statement.list_directed) {
    list_directed_separator();
    put_text(item);
    return;
  }
  std::span<char> field = text_field(item.size());
  // A constant text cannot be read into: its field is taken, nothing stored.
  if (statement.direction == Direction::write) write_text(item, field);
}

void end_statement() {
  if (!statement.list_directed) finish_format();
  if (statement.direction == Direction::write) send_record();
}

}  // namespace records
