// SPDX-License-Identifier: MIT
// Taking one input record from standard input without reading past its end.
//
// Whatever a run does not read stays on standard input for the next reader,
// so a line is consumed up to and including its line end and not one byte
// further. Whether standard input is a regular file is asked once, at the
// first read. A regular file is read with positioned reads at the offset the
// run has reached, and its position is then moved to just past the line: two
// calls per line, and the position never passes a byte that the run has not
// consumed, even if the run is killed between them. Anything else (terminal,
// pipe, device) is read one byte at a time, since what has been read cannot
// be given back there.
#include "records/statements/input_line.h"

#include <cstddef>

#include "records/base/errors.h"
#include "records/platform.h"

namespace records {
namespace {

using platform::InputKind;
using Status = platform::IoResult::Status;

constexpr char carriage_return = 13;
constexpr char line_feed = 10;
constexpr char end_of_file_mark = 26;  // Ctrl-Z

// Bytes asked for in one positioned read: the longest record and its CR LF,
// so that one read decides every line (a line that reaches 1025 characters
// fails at once). The block lives on the stack of one call.
constexpr std::size_t file_block_size = max_record_length + 2;

// Unit 5: bound to standard input at its first read, for the rest of the run.
struct InputUnit {
  bool bound = false;
  InputKind kind = InputKind::stream;
  std::uint64_t offset = 0;  // regular file: where the next line starts
};
InputUnit unit;

enum class Step { more, line_end, end_of_file, too_long, unended };

// The line taken so far.
class Line {
 public:
  explicit Line(std::span<char, max_record_length> record) noexcept : record_(record) {}

  // Takes bytes of `bytes` until the line ends; `used` is set to the number of
  // bytes that belong to the line (its end included). Returns Step::more when
  // all of `bytes` was taken and the line goes on.
  Step take(std::span<const char> bytes, std::size_t& used) noexcept {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      const Step step = take(bytes[i]);
      if (step != Step::more) {
        used = i + 1;
        return step;
      }
    }
    used = bytes.size();
    return Step::more;
  }

  // The input has ended: before any byte it is the end of file; a CR waiting
  // for its LF is an ordinary character, and the 1025th fails as too long.
  Step end_of_input() const noexcept {
    if (!started_) return Step::end_of_file;
    return cr_waiting_ && length_ == max_record_length ? Step::too_long : Step::unended;
  }

  int length() const noexcept { return length_; }

 private:
  Step take(char byte) noexcept {
    if (!started_ && byte == end_of_file_mark) return Step::end_of_file;
    started_ = true;
    if (cr_waiting_) {
      // A CR ends the line only together with the LF right after it.
      cr_waiting_ = false;
      if (byte == line_feed) return Step::line_end;
      if (!append(carriage_return)) return Step::too_long;
    }
    if (byte == line_feed) return Step::line_end;
    if (byte == carriage_return) {
      cr_waiting_ = true;
      return Step::more;
    }
    return append(byte) ? Step::more : Step::too_long;
  }

  bool append(char c) noexcept {
    if (length_ == max_record_length) return false;
    record_[static_cast<std::size_t>(length_++)] = c;
    return true;
  }

  std::span<char, max_record_length> record_;
  int length_ = 0;
  bool started_ = false;
  bool cr_waiting_ = false;  // a CR whose meaning depends on the next byte
};

// One read, made again when interrupted and waited for when the stream is
// not ready. Returns the byte count (0 at the end of input), or -1 when
// reading fails.
template <class Read>
long long read_once(platform::Platform& system, Read read) noexcept {
  for (;;) {
    const platform::IoResult r = read();
    if (r.status == Status::done) return static_cast<long long>(r.count);
    if (r.status == Status::failed) return -1;
    if (r.status == Status::not_ready && !system.wait(platform::Stream::input, -1)) return -1;
  }
}

// A read failure, whatever the line held so far.
constexpr Step read_failed = Step::end_of_file;

Step read_stream(platform::Platform& system, Line& line) noexcept {
  for (;;) {
    char byte;
    const long long got = read_once(system, [&] { return system.read_input({&byte, 1}); });
    if (got < 0) return read_failed;
    if (got == 0) return line.end_of_input();
    std::size_t used = 0;
    if (const Step step = line.take({&byte, 1}, used); step != Step::more) return step;
  }
}

Step read_file(platform::Platform& system, Line& line) noexcept {
  char block[file_block_size];
  std::uint64_t at = unit.offset;
  Step step = Step::more;
  while (step == Step::more) {
    const long long got = read_once(system, [&] { return system.read_input_at(block, at); });
    if (got < 0) return read_failed;
    std::size_t used = 0;
    step = got == 0 ? line.end_of_input() : line.take({block, static_cast<std::size_t>(got)}, used);
    at += used;
  }
  if (system.seek_input(at).status != Status::done) return read_failed;
  unit.offset = at;
  return step;
}

}  // namespace

void prepare_input() noexcept { unit = {}; }

int read_input_record(std::span<char, max_record_length> record, int& length) noexcept {
  platform::Platform& system = platform::current();
  if (!unit.bound) {
    unit.kind = system.input_kind(unit.offset);
    unit.bound = true;
  }
  Line line(record);
  Step step = read_failed;
  if (unit.kind == InputKind::regular_file) step = read_file(system, line);
  else if (unit.kind == InputKind::stream) step = read_stream(system, line);
  switch (step) {
    case Step::line_end: length = line.length(); return 0;
    case Step::too_long: return error::input_too_long;
    case Step::unended: return error::input_unended;
    case Step::more:
    case Step::end_of_file: break;
  }
  return error::end_of_file;
}

}  // namespace records
