// SPDX-License-Identifier: MIT
// Runs a built program as a user would: a child process with its own
// standard streams, whose bytes and exit status the test then compares. The
// one place where tests start processes; the streams can be made to meet the
// program the way the system can (a full device, a reader that has gone, a
// full pipe nobody reads, a non-blocking pipe with a slow reader, a file-size
// limit, the break key at a chosen moment, an inherited ignored break).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velm::test {

enum class InputKind {
  pipe,              // the input bytes through a pipe, closed after the last one
  file,              // the input bytes in a regular (seekable) file
  path,              // the file or directory at input_path, opened for reading
  terminal_hung_up,  // a raw terminal that is given the input bytes and hangs
                     // up hang_up_after_ms later: reads then fail with EIO
};

enum class OutputKind {
  capture,      // a pipe whose bytes go to ChildResult::out
  file,         // the file at output_path (e.g. /dev/full), or a temporary
                // file when output_path is empty, read back into out
  reader_gone,  // a pipe whose read end is closed before the child starts
  stalled,      // a pipe filled to capacity that nobody reads: every write blocks
  closed,       // no standard output at all: descriptor 1 closed
};

struct ChildOptions {
  std::string input;
  InputKind input_kind = InputKind::pipe;
  std::string input_path;
  bool keep_input_open = false;  // a pipe stays open after the input bytes
  int hang_up_after_ms = 300;
  OutputKind output_kind = OutputKind::capture;
  std::string output_path;
  // Captured standard output: a pipe of this capacity (0: the system's
  // default), non-blocking on the child's side, not read before this delay.
  std::size_t output_pipe_size = 0;
  bool output_nonblocking = false;
  int read_delay_ms = 0;
  bool error_stalled = false;  // standard error a stalled pipe too
  bool error_closed = false;   // descriptor 2 closed
  // Environment changes: a value sets the variable, nullopt removes it.
  std::vector<std::pair<std::string, std::optional<std::string>>> environment;
  bool break_ignored = false;  // the child starts with SIGINT ignored
  long file_size_limit = -1;   // RLIMIT_FSIZE in bytes, when >= 0
  int timeout_ms = 60'000;
  // The break key (SIGINT) this many milliseconds after the start, or once
  // standard output holds this many bytes; implies keep_input_open.
  int interrupt_after_ms = -1;
  std::size_t interrupt_when_shown = std::string::npos;
};

struct ChildResult {
  std::string out;
  std::string err;
  int exit_code = -1;  // the exit status when the child exited
  int signal = 0;      // the signal that ended it, if any
  bool timed_out = false;
  bool interrupted = false;
  int ms_from_interrupt_to_end = -1;
  // What the file-kind input still held after the child ended, from the
  // position the child left it at.
  std::string unread_input;
};

ChildResult run_child(const std::vector<std::string>& argv, const ChildOptions& options = {});

// The argument vector that runs bin/<name> of the build tree on this machine (with the
// emulator in front of it in a cross build).
std::vector<std::string> program_command(std::string_view name);

// The argument vector that runs the executable at `path`.
std::vector<std::string> executable_command(const std::string& path);

// Path of bin/<name> of the build tree (of $VELM_TEST_BIN_DIR/<name> when that is set).
std::string program_path(std::string_view name);

// The executable `name` in the first directory of $PATH that holds it, or ""
// when none does: how a test finds an outside tool (tmux, groff, lintian,
// xmllint, ...) and, without it, skips itself naming the tool.
std::string find_on_path(std::string_view name);

// Where temporary files go: $TMPDIR, or /tmp.
std::string temporary_directory();

// A new empty directory under temporary_directory(), removed with the object.
class TemporaryDirectory {
 public:
  TemporaryDirectory();
  ~TemporaryDirectory();
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Reads a whole file; fails the test when it cannot be read.
std::string read_file(const std::string& path);

// Replaces the ten date digits that follow the first CR LF of a program's
// output by "DDDDDDDDDD"; returns false when they are not ten digits.
bool mask_date(std::string& out);

// Shows control bytes readably (\r, \n, \f, \xNN) for failure messages.
std::string visible(std::string_view bytes);

}  // namespace velm::test
