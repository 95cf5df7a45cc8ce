// Taking one input record (one line) from standard input.
#pragma once

#include <span>

#include "records/records.h"

namespace records {

// Reads the next line of standard input into `record` and sets `length` to
// the number of characters before its line end (CR LF, or a lone LF).
// Consumes the line and its end and nothing after them, so that input a run
// does not read is left for whoever reads standard input next.
//
// Returns 0 on success; -1 at end of file (input exhausted before any
// character, or Ctrl-Z first on the line); 3023 when input ends inside a line;
// 3024 when a line exceeds max_record_length. `record` is undefined then.
int read_input_record(std::span<char, max_record_length> record, int& length) noexcept;

}  // namespace records
