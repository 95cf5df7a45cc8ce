// SPDX-License-Identifier: MIT
// How a failure inside the record layer ends the run. The layers that find
// a failure (a statement, the start of the run) raise it here; the failure
// report, at the top of the layer, is installed as what carries it out when
// the main routine's scope opens (records/run/routine.h). So a statement
// ends the run without knowing the report.
#pragma once

#include <cstdint>

namespace records {

// Where a failure arose: inside a record statement (its number) or outside
// any statement. The report names the innermost running routine: a
// statement runs whole inside the routine that begins it.
struct FailureSite {
  bool in_statement;
  std::uint16_t statement_number;
};

// Writes the failure report for `error` and ends the run; does not return.
using FailureReport = void (*)(int error, FailureSite site);

// Makes `report` what fail_run calls.
void install_failure_report(FailureReport report) noexcept;

// Ends the run for `error` through the installed report. Not noexcept: a
// test platform ends the run by unwinding (records/platform.h). Without a
// report installed (a failure outside every routine) it aborts.
[[noreturn]] void fail_run(int error, FailureSite site);

}  // namespace records
