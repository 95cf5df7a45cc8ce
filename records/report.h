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
[[noreturn]] void fail_run(int error, FailureSite site) noexcept;

// The open-line flag: standard output holds a console line that the end of
// the run must close with CR LF.
void set_open_line() noexcept;
bool open_line() noexcept;

// Where the failure report looks for its messages, in this order:
// the file named by VELM_MESSAGES, then velm-messages.txt beside the
// executable, then ../share/velm/velm-messages.txt from it.
inline constexpr const char* messages_variable = "VELM_MESSAGES";
inline constexpr const char* messages_file = "velm-messages.txt";
inline constexpr const char* installed_messages = "../share/velm/velm-messages.txt";

}  // namespace records
