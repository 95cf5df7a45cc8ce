// SPDX-License-Identifier: MIT
// The ends of a run: the failure report, the stop, the break key, and the
// start that prepares them.
#include "records/run/report.h"

#include <cstdlib>

#include "records/base/decimal.h"
#include "records/base/errors.h"
#include "records/base/failure.h"
#include "records/os/unfinished_files.h"
#include "records/os/write_all.h"
#include "records/platform.h"
#include "records/run/catalogue.h"
#include "records/run/routine.h"
#include "records/statements/input_line.h"
#include "records/statements/output.h"

namespace records {
namespace {

using platform::Stream;

constexpr std::string_view crlf = "\r\n";

void write_error(std::initializer_list<std::string_view> parts) noexcept {
  (void)write_all(Stream::error, {parts.begin(), parts.size()});
}

// The break key. Signal handlers, so only async-signal-safe means: the
// platform's single calls and write_all. The timer is armed first, so that a
// stream that takes nothing (a full pipe whose reader has stopped, blocking
// or not) cannot hold the end of the run.
void on_break_timer(int) { platform::current().exit_from_signal(exit_break); }

void on_break(int) {
  platform::Platform& system = platform::current();
  system.arm_break_timer(break_time_limit_ms, on_break_timer);
  remove_unfinished_files();
  write_error({"\r\nExecution terminated because of CTRL-BREAK\r\n"});
  close_console_line();
  system.exit_from_signal(exit_break);
}

// exit_process does not return; a platform that broke that promise would
// otherwise run on into the program. A file the run has not completed goes
// with it.
[[noreturn]] void end_run(int code) {
  remove_unfinished_files();
  platform::current().exit_process(code);
  std::abort();
}

void write_call_chain(const Routine* failing) noexcept {
  for (const Routine* r = failing; r != nullptr && r->caller() != nullptr; r = r->caller()) {
    const Routine* caller = r->caller();
    char hex[5];
    for (int i = 4, v = int(caller->site() & 0xFFFFF); i >= 0; --i, v >>= 4) hex[i] = "0123456789ABCDEF"[v & 15];
    write_error({"Called at ", caller->name(), " + 0x", {hex, 5}, crlf});
  }
}

}  // namespace

void report_failure(int error, FailureSite site) {
  char number[24], code[24];  // decimal_text buffers
  const Routine* failing = current_routine();
  std::string_view name = failing ? failing->name() : std::string_view("        ");
  if (site.in_statement) {
    write_error({crlf, "Error at line ", decimal_text(site.statement_number, number), " in ", name, "  Error number ",
                 decimal_text(error, code)});
  } else {
    const Routine* main_routine = failing;
    while (main_routine != nullptr && main_routine->caller() != nullptr) main_routine = main_routine->caller();
    if (main_routine != nullptr) name = main_routine->name();
    write_error({crlf, "Error in ", name, "  Error number ", decimal_text(error, code)});
  }

  CatalogueScan scan(error);
  switch (find_message(scan)) {
    case Lookup::found: write_error({crlf, "      ", scan.message()}); break;
    case Lookup::no_catalogue: break;
    case Lookup::unusable:
      write_error({crlf, "Error in reading error messages file", crlf});
      close_console_line();
      end_run(exit_catalogue);
  }
  write_error({crlf});
  write_call_chain(failing);
  close_console_line();
  end_run(exit_failure);
}

void stop_with_text(std::string_view text) {
  if (!text.empty()) write_error({crlf, "Execution terminated : ", text, crlf});
  close_console_line();
  end_run(text.empty() ? 0 : exit_stop);
}

void stop_with_message(std::string_view message, int code) {
  write_error({crlf, message, crlf});
  close_console_line();
  end_run(code);
}

// Also the start of a fresh run for a test that runs several in one process:
// the console line is closed and unit 5 unbound.
void start_records() {
  forget_console_line();
  prepare_input();
  platform::Platform& system = platform::current();
  if (!system.has_floating_point_unit()) fail_run(error::no_fpu, {false, 0});
  system.set_floating_point_control();
  // A refused write shows as a failed call and ends in the failure report.
  system.ignore_output_signals();
  // A run started with the break key ignored (a background job) keeps it so.
  if (!system.break_ignored_at_start()) system.install_break_handler(on_break);
}

}  // namespace records
