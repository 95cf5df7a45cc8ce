// SPDX-License-Identifier: MIT
// The ends of a run: the start that prepares them, the stop, the failure
// report and the break key, and the exit code of each.
#pragma once

#include <string_view>

#include "records/base/failure.h"

namespace records {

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

// The failure report for `error`, on standard error: exit code 255, or 252
// when the message catalogue cannot be read (where it looks for the message:
// catalogue.h). What fail_run calls: the main routine's Routine installs it
// (routine.h), so that it serves every failure from the first statement on.
[[noreturn]] void report_failure(int error, FailureSite site);

// The exit codes of the ends of a run.
inline constexpr int exit_stop = 1;
inline constexpr int exit_catalogue = 252;
inline constexpr int exit_break = 254;
inline constexpr int exit_failure = 255;

// The break key ends the run within this time, whatever standard output and
// standard error do: the break text and the line end that it still has to
// write are dropped when they cannot be written before it.
inline constexpr int break_time_limit_ms = 1000;

}  // namespace records
