// SPDX-License-Identifier: MIT
// Taking one input record (one line) from standard input.
#pragma once

#include <span>

#include "records/statements/statement.h"

namespace records {

// Reads the next line of standard input into `record` and sets `length` to
// the number of characters before its line end (CR LF, or a lone LF).
// Consumes the line and its end and nothing after them, so that input a run
// does not read is left for whoever reads standard input next.
//
// Returns 0 on success; -1 at end of file (input exhausted before any
// character, or Ctrl-Z first on the line) and whenever standard input cannot
// be read, wherever in the line; 3023 when input ends inside a line; 3024 as
// soon as a line reaches 1025 characters, a CR not followed by LF (nor by
// anything) counting as one. `record` is undefined then. After 3024 the line
// is consumed as far as its 1025th character, and the byte after it when
// that character is a CR.
int read_input_record(std::span<char, max_record_length> record, int& length) noexcept;

// Unbinds unit 5 from standard input: the next read asks anew what standard
// input is and where it stands. Part of the start of a run.
void prepare_input() noexcept;

}  // namespace records
