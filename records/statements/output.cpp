// SPDX-License-Identifier: MIT
#include "records/statements/output.h"

#include <csignal>

#include "records/base/errors.h"
#include "records/os/write_all.h"

namespace records {
namespace {

// Read by the break handler, so a plain flag of the signal-safe type.
volatile std::sig_atomic_t console_line_open = 0;

constexpr std::string_view crlf = "\r\n";

// The line control that a record's first character selects on the console.
std::string_view carriage_control(char first) {
  switch (first) {
    case '0': return "\r\n\r\n";
    case '1': return "\f\r";
    case '+': return "\r";
    default: return crlf;
  }
}

}  // namespace

int send_console_record(std::string_view record) noexcept {
  const bool empty = record.empty();
  const std::string_view control = empty ? crlf : carriage_control(record[0]);
  const std::string_view text = empty ? record : record.substr(1);
  const std::string_view parts[] = {control, text};
  const std::size_t written = write_all(platform::Stream::output, parts);
  if (!empty) open_console_line();
  if (written < control.size()) return error::control_refused;
  if (written < control.size() + text.size()) return error::text_refused;
  return 0;
}

void open_console_line() noexcept { console_line_open = 1; }

void close_console_line() noexcept {
  if (console_line_open) {
    (void)write_all(platform::Stream::output, {&crlf, 1});
    console_line_open = 0;
  }
}

void forget_console_line() noexcept { console_line_open = 0; }

}  // namespace records
