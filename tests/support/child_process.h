// Runs a built program as a user would: a child process with its own
// standard streams, whose bytes and exit status the test then compares.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velm::test {

enum class InputKind {
  pipe,  // the input bytes through a pipe, closed after the last one
  file,  // the input bytes in a regular (seekable) file
};

enum class OutputKind {
  capture,      // standard output through a pipe into ChildResult::out
  file,         // standard output into output_path (e.g. /dev/full)
  reader_gone,  // a pipe whose read end is closed before the child starts
};

struct ChildOptions {
  std::string input;
  InputKind input_kind = InputKind::pipe;
  OutputKind output_kind = OutputKind::capture;
  std::string output_path;
  // Environment changes: a value sets the variable, nullopt removes it.
  std::vector<std::pair<std::string, std::optional<std::string>>> environment;
  int timeout_ms = 60'000;
  // When >= 0: keep standard input open after the input bytes and send
  // SIGINT this many milliseconds after the child has started.
  int interrupt_after_ms = -1;
};

struct ChildResult {
  std::string out;
  std::string err;
  int exit_code = -1;   // the exit status when the child exited
  int signal = 0;       // the signal that ended it, if any
  bool timed_out = false;
  // What the file-kind input still held after the child ended, from the
  // position the child left it at.
  std::string unread_input;
};

ChildResult run_child(const std::vector<std::string>& argv, const ChildOptions& options = {});

// The argument vector that runs build/bin/<name> on this machine (with the
// emulator in front of it in a cross build).
std::vector<std::string> program_command(std::string_view name);

// The argument vector that runs the executable at `path`.
std::vector<std::string> executable_command(const std::string& path);

// Path of build/bin/<name>.
std::string program_path(std::string_view name);

// Reads a whole file; fails the test when it cannot be read.
std::string read_file(const std::string& path);

// Replaces the ten date digits that follow the first CR LF of a program's
// output by "DDDDDDDDDD"; returns false when they are not ten digits.
bool mask_date(std::string& out);

// Shows control bytes readably (\r, \n, \f, \xNN) for failure messages.
std::string visible(std::string_view bytes);

}  // namespace velm::test
