// Taking one input record from standard input without reading past its end.
//
// Whatever a run does not read stays on standard input for the next reader,
// so a line is consumed up to and including its line end and not one byte
// further. On a regular file the line is read in blocks and the file position
// is moved back to just after the line end; on anything else (terminal, pipe)
// the bytes are read one at a time, since what has been read cannot be given
// back there.
#include "records/errors.h"
#include "records/input_line.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace records {
namespace {

constexpr int input_fd = 0;
constexpr char carriage_return = 13;
constexpr char line_feed = 10;
constexpr char end_of_file_mark = 26;  // Ctrl-Z

// Bytes asked for in one read from a regular file. The block lives on the
// stack of one call: nothing is carried from one record to the next, because
// the file position is moved back to just after each line end.
constexpr std::size_t file_block_size = 256;

enum class Step { more, line_end, end_of_file, too_long };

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

  // Whether any byte of the line has been taken.
  bool started() const noexcept { return started_; }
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

bool input_is_regular_file() noexcept {
  struct stat status{};
  return ::fstat(input_fd, &status) == 0 && S_ISREG(status.st_mode);
}

// Reads up to buffer.size() bytes from standard input, retrying interrupted
// reads and waiting on a non-blocking descriptor. Returns the byte count, 0 at
// the end of input, -1 when reading fails.
ssize_t read_input(std::span<char> buffer) noexcept {
  for (;;) {
    const ssize_t got = ::read(input_fd, buffer.data(), buffer.size());
    if (got >= 0) return got;
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return -1;
    pollfd ready{input_fd, POLLIN, 0};
    if (::poll(&ready, 1, -1) < 0 && errno != EINTR) return -1;
  }
}

}  // namespace

// A failing read counts as the end of input: -1 before any character of the
// line, 3023 inside it. A Ctrl-Z at the start of a line is consumed and the
// bytes after it are left. After 3024 the line is consumed only as far as its
// 1025th character (and the byte after it, when that character is a CR).
int read_input_record(std::span<char, max_record_length> record, int& length) noexcept {
  char block[file_block_size];
  const bool seekable = input_is_regular_file();
  const std::span<char> buffer(block, seekable ? file_block_size : 1);

  Line line(record);
  for (;;) {
    const ssize_t got = read_input(buffer);
    if (got <= 0) return line.started() ? error::input_unended : error::end_of_file;
    const auto bytes = std::span<const char>(buffer).first(static_cast<std::size_t>(got));
    std::size_t used = 0;
    const Step step = line.take(bytes, used);
    if (step == Step::more) continue;
    if (used < bytes.size()) {
      // Only a regular file gets here; moving its position back cannot fail.
      ::lseek(input_fd, -static_cast<off_t>(bytes.size() - used), SEEK_CUR);
    }
    if (step == Step::line_end) {
      length = line.length();
      return 0;
    }
    return step == Step::end_of_file ? error::end_of_file : error::input_too_long;
  }
}

}  // namespace records
