// SPDX-License-Identifier: MIT
// What a fuzz target needs around the record layer: a failure report that
// returns to the target as an outcome, standard output and standard error
// kept in memory, and standard input made from the fuzz input's bytes. All of
// it is the scripted platform of the tests (tests/support/scripted_platform.h)
// installed for the whole fuzz run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "records/base/errors.h"
#include "records/records.h"

namespace velm::fuzz {

// run_until_exit's result when the body returned without ending the run.
inline constexpr int no_exit = -1;

// Runs body(context). Returns no_exit when it returns, or the exit code with
// which the record layer ended the run (a failure report, 255 or 252, or
// the stop); the end of the run unwinds to here as an exception.
int run_until_exit(void (*body)(void*), void* context);

template <class F>
int run_until_exit(F& body) {
  return run_until_exit([](void* f) { (*static_cast<F*>(f))(); }, &body);
}

// How standard output takes the bytes offered to it.
struct OutputPlan {
  std::size_t accept_bytes = SIZE_MAX;  // bytes taken in all; writes beyond them fail (ENOSPC)
  std::size_t chunk_bytes = 0;          // when not 0, the most one call takes (a short write)
  int interrupt_call = 0;               // when not 0, that call (from 1) fails with EINTR
};

// Bytes kept of each stream; more are counted as written but not kept.
inline constexpr std::size_t output_capacity = 1 << 20;

// Empties both streams and sets the plan for standard output; the write
// calls on standard output are kept for output_calls() only when asked for,
// since keeping them costs more than many a short write itself.
enum class Calls : bool { not_kept, kept };
void reset_streams(const OutputPlan& output, Calls calls = Calls::not_kept);
std::string_view standard_output_bytes();
std::string_view standard_error_bytes();

// One writev call on standard output: where its bytes begin in the output,
// the size of its first part, and whether standard error held a report then.
struct WriteCall {
  std::size_t offset;
  std::size_t first_part;
  bool after_report;
};
// The calls since reset_streams with Calls::kept; false when there were more
// than were kept.
bool output_calls(std::span<const WriteCall>& calls);

// Makes `bytes` the whole of standard input: a stream that ends after them,
// or a regular file at offset 0; unit 5 is bound afresh at its next read.
void set_standard_input(std::span<const std::uint8_t> bytes, bool regular_file);
// Where standard input stands now (the file position), and what is left.
std::size_t input_position();
std::string_view unread_input();

// The catalogue that VELM_MESSAGES names holds `bytes` (nullopt: the
// project's catalogue again).
void set_catalogue(std::optional<std::string_view> bytes);

// Once per process: the platform, the message catalogue and the
// floating-point control.
void prepare_run();
// prepare_run() for a target that runs whole statements: the main routine
// that the failure report names stays open for the whole fuzz run.
void prepare_statement_run();

// The failure report of a failed statement, as the record layer wrote it to
// standard error for a statement of the main routine.
struct Report {
  bool well_formed = false;  // the whole frame, with a non-empty message line
  int statement = 0;
  int error = 0;
};
Report parse_report(std::string_view text);
// The report of a run that must have ended in one (exit code 255): `text`,
// what standard error took, must hold it whole for statement `statement`.
Report checked_report(int exit_code, std::string_view text, int statement);

// Ends the fuzz run as a crash, naming what did not hold.
[[noreturn]] void fail_check(const char* what, const char* file, int line);

// The failure numbers of the record layer's statements.
constexpr bool is_record_error(int error) { return records::error::is_statement_error(error); }

}  // namespace velm::fuzz

#define FUZZ_CHECK(condition) ((condition) ? (void)0 : ::velm::fuzz::fail_check(#condition, __FILE__, __LINE__))
