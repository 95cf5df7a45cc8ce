// SPDX-License-Identifier: MIT
// The programs' command line: --help (-h), --version, --accuracy, --json
// FILE (or --json=FILE) and, for VELM5, --plot FILE (or --plot=FILE); "--"
// ends the options. Without
// arguments a program runs exactly as it always has.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace velm::command_line {

// What a program accepts and says about itself. The texts are lines ended
// by LF; --help shows them between its common parts.
struct Program {
  std::string_view name;     // e.g. "velm3", in messages and --version
  bool plot;                 // whether --plot FILE is an option
  std::string_view summary;  // what the program does, and where its answers come from
  std::string_view options;  // the program's own options (--accuracy, --plot)
};

struct Options {
  bool accuracy = false;
  std::optional<std::string> plot;  // the file of the last --plot
  std::optional<std::string> json;  // the file of the last --json
};

// The outcome of reading the arguments (argv[1] on). A repeated option
// counts once and the last --plot FILE (--json FILE) wins. The first
// argument that is not an option (an operand, an unknown option, an option
// after "--") makes the whole line a usage error; so does --plot or --json
// without a file name. Only a line without such an error shows --help or --version,
// whichever comes first.
struct Parsed {
  enum class Action { run, help, version, usage_error };
  Action action = Action::run;
  Options options;
  std::string message;  // usage_error: the line for standard error, LF ended
};
Parsed parse(const Program& program, std::span<const char* const> arguments);

// The text of --help: usage line, summary, options, exit codes and where
// the message catalogue is looked for.
std::string usage(const Program& program);

// The line of --version: "velm3 (velm) 1.1.0", LF ended.
std::string version_line(const Program& program);

// The first statement of a main routine after its Routine: returns the
// options of a run, or writes the usage, the version or the error and ends
// the process (exit code 0, 0, 2).
Options take_options(const Program& program, int argc, char** argv);

// Ends the process before the run for a failure of the command line's
// making (a plot or JSON file that cannot be created): "NAME: MESSAGE" and LF on
// standard error, exit code 2.
[[noreturn]] void fail_before_run(const Program& program, std::string_view message);

// `text` as a message shows an argument or a file name: between single
// quotes, a backslash and a quote escaped as \\ and \', and every byte
// outside 0x20-0x7E as a backslash and three octal digits, so that no byte of
// it acts on the user's terminal, whatever the locale.
std::string quoted(std::string_view text);

// Exit code of a usage error: none of the codes of a run (1, 252, 254, 255).
inline constexpr int exit_usage = 2;

}  // namespace velm::command_line
