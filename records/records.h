// SPDX-License-Identifier: MIT
// The record layer: every line that a program shows or reads is one statement
// made of a begin operation, one transfer per item and end_statement.
//
//   records::begin_write({54, IOUT, "('1 SOLUTION OF HILBERT MATRICES BY')"});
//   records::end_statement();
//
// A condition the layer cannot handle ends the run with the failure report
// (exit code 255); none of these operations returns an error to its caller.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace records {

// Largest record length, in columns, of an output or an input record.
inline constexpr int max_record_length = 1024;

// The unit number that selects the default unit of the statement's direction
// (output: unit 6, input: unit 5).
inline constexpr std::int32_t default_unit = -1;

// Statement descriptor. `format` empty means list-directed transfer.
struct Statement {
  std::uint16_t number;
  std::int32_t unit;
  std::optional<std::string_view> format;
};

void begin_write(const Statement& statement);
void begin_read(const Statement& statement);
void transfer_integer(std::int32_t& item);
void transfer_real(float& item);
// Write statements only: a double-precision real under the same F and E
// rules (18 significant digits, then the field), for figures beyond the
// range of single precision. In a read statement it fails (2527).
void transfer_real(double& item);
void transfer_text(std::span<char> item);
// Output only: a character item the routine cannot change (a constant text).
void transfer_text(std::string_view item);
// A character variable declared as an array, e.g. char DATE[10].
template <std::size_t N>
void transfer_text(char (&item)[N]) {
  transfer_text(std::span<char>(item, N));
}
void end_statement();

// First action of every main routine: floating-point control, break handler,
// units 5 and 6 ready for first use.
void start_records();

// Ends the run: the stop line on standard error, the open console line ended,
// exit code 1 (0 for an empty text).
[[noreturn]] void stop_with_text(std::string_view text);

// Ends the run after a failure that a program finds outside its record
// statements (VELM5's plot file): `message` as a line of its own on
// standard error, the open console line ended, exit code `code`.
[[noreturn]] void stop_with_message(std::string_view message, int code);

// One running routine on the call chain that the failure report names.
//
// Each routine declares one as its first statement, with its name; the main
// routine declares its own before start_records. A routine calls another
// through call(), which records the call site that the report quotes:
//
//   records::Routine self{"VELM5"};
//   ...
//   self.call(0x0002A, INPUT, A, B, N);
//
// A callee's Routine links to the innermost running one, so the chain is
// exactly the routines whose scopes are open, innermost first.
class Routine {
 public:
  explicit Routine(std::string_view name) noexcept;
  ~Routine();
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;

  template <class F, class... Args>
  void call(std::uint32_t site, F&& routine, Args&&... args) {
    site_ = site;
    routine(args...);
  }

  // The 8-character name, blank-filled.
  std::string_view name() const noexcept { return {name_, 8}; }
  std::uint32_t site() const noexcept { return site_; }
  const Routine* caller() const noexcept { return caller_; }

 private:
  char name_[8];
  std::uint32_t site_ = 0;
  const Routine* caller_;
};

// The innermost running routine, or null before the main routine's scope.
const Routine* current_routine() noexcept;

}  // namespace records
