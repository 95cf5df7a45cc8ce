// SPDX-License-Identifier: MIT
// The ends of a run inside the record layer: the failure report, the stop
// and the break key, and the open console line that each of them closes.
#pragma once

#include <cstdint>

#include "records/records.h"

namespace records {

// Where a failure arose: inside a record statement (its number and the
// routine that was running it) or outside any statement.
struct FailureSite {
  bool in_statement;
  std::uint16_t statement_number;
  const Routine* routine;
};

// Writes the failure report for `error` to standard error and ends the run:
// exit code 255, or 252 when the message catalogue cannot be read.
// Where it looks for the message: catalogue.h.
[[noreturn]] void fail_run(int error, FailureSite site);

// Sets the open-line flag: standard output holds a console line that the end
// of the run must close with CR LF.
void set_open_line() noexcept;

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
