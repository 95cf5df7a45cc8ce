// SPDX-License-Identifier: MIT
// The error numbers of the record layer, each with a message of its own in
// the message catalogue (messages/velm-messages.txt). The one list of them:
// tests and fuzz targets take theirs from here.
#pragma once

namespace records::error {

inline constexpr int end_of_file = -1;            // input exhausted or unreadable, or Ctrl-Z first
inline constexpr int literal_in_read = 2500;      // a literal in a read format
inline constexpr int bad_integer = 2514;          // not a digit, blank or tab in an I field
inline constexpr int bad_format = 2516;           // no opening parenthesis, or malformed
inline constexpr int bad_real = 2519;             // a malformed F field
inline constexpr int not_integer = 2525;          // I (or A) given an item of the wrong kind
inline constexpr int not_real = 2527;             // F or E given an item that is not a real
inline constexpr int sign_in_last_column = 2530;  // a sign alone at the end of a numeric field
inline constexpr int integer_range = 2531;        // an I field beyond 32 bits
inline constexpr int beyond_record = 2532;        // past the largest record length
inline constexpr int zero_repeat = 2533;          // a repeat count of 0
inline constexpr int no_data_descriptor = 2548;   // format reversion with no data descriptor
inline constexpr int input_unended = 3023;        // input ends inside a line
inline constexpr int input_too_long = 3024;       // a line beyond the largest record length
inline constexpr int control_refused = 3032;      // standard output refused the line control
inline constexpr int text_refused = 3033;         // standard output refused the record's text
inline constexpr int no_fpu = 4001;               // no floating-point hardware

// Every number a read or write statement can fail with.
inline constexpr int statement_errors[] = {
    end_of_file,   literal_in_read,     bad_integer,     bad_format,    bad_real,    not_integer,
    not_real,      sign_in_last_column, integer_range,   beyond_record, zero_repeat, no_data_descriptor,
    input_unended, input_too_long,      control_refused, text_refused,
};

constexpr bool is_statement_error(int number) noexcept {
  for (int e : statement_errors)
    if (e == number) return true;
  return false;
}

}  // namespace records::error
