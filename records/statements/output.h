// SPDX-License-Identifier: MIT
// Output records on the console: the line control that a record's first
// character selects, its text, and whether a console line is still open.
//
// A console line is open from the start of a write statement until the end
// of the run closes it with CR LF: the program's last record leaves the
// cursor on its line, and whatever ends the run (the stop, the failure
// report, the break key) ends that line first.
#pragma once

#include <string_view>

namespace records {

// Sends one output record (its columns from 1; empty for a record with no
// column written) to standard output: its line control, then its text, in
// one gathered write that the stream may take in pieces. Returns 0, or the
// error number of what the stream refused (3032 the line control, 3033 the
// text).
int send_console_record(std::string_view record) noexcept;

// Standard output holds a console line that the end of the run must close.
void open_console_line() noexcept;

// Ends the open console line with CR LF, if one is open. Async-signal-safe:
// the break handler calls it.
void close_console_line() noexcept;

// No console line is open: the start of a run.
void forget_console_line() noexcept;

}  // namespace records
