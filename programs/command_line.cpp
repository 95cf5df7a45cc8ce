// SPDX-License-Identifier: MIT
#include "programs/command_line.h"

#include <cstdlib>
#include <cstring>
#include <optional>

#include "programs/version.h"
#include "records/platform.h"
#include "records/os/write_all.h"

namespace velm::command_line {
namespace {

using Action = Parsed::Action;

// Only builds the result: nothing is printed here, and take_options later writes the message and
// ends the process. The program's name and the final line feed are added here, so `problem` comes
// without them.
Parsed usage_error(const Program& program, std::string problem) {
  Parsed p;
  p.action = Action::usage_error;
  p.message = std::string(program.name) + ": " + problem + "; try '" + std::string(program.name) + " --help'\n";
  return p;
}

Parsed unrecognized(const Program& program, std::string_view argument) {
  return usage_error(program, "unrecognized argument " + quoted(argument));
}

// An option with a file name, "--NAME FILE" or "--NAME=FILE", at
// arguments[k]: its file, or `missing` when the name is not there; neither
// when arguments[k] is another argument. k moves past a separate file name.
struct FileOption {
  std::optional<std::string> file;
  bool missing = false;
};
// The separate form takes the next argument whatever it looks like, so "--json --help" names a
// file "--help". It advances k to that name, and the caller's loop then steps past it.
FileOption file_option(std::string_view option, std::span<const char* const> arguments, std::size_t& k) {
  const std::string_view a = arguments[k];
  if (a == option) {
    if (k + 1 == arguments.size()) return {std::nullopt, true};
    return {std::string(arguments[++k]), false};
  }
  // The size test comes first so that a[option.size()] is within the argument. The '=' test keeps
  // a longer word such as "--jsonx" from passing as "--json".
  if (a.size() > option.size() && a.starts_with(option) && a[option.size()] == '=') {
    if (a.size() == option.size() + 1) return {std::nullopt, true};
    return {std::string(a.substr(option.size() + 1)), false};
  }
  return {};
}

Parsed missing_file(const Program& program, std::string_view option) {
  return usage_error(program, "option '" + std::string(option) + "' requires a file name");
}

}  // namespace

// Keeps a message on one line of printable ASCII whatever bytes the argument holds. Backslash and
// quote get a backslash before them, so the closing quote stays unambiguous.
std::string quoted(std::string_view text) {
  std::string shown = "'";
  for (const char c : text) {
    // Where char is signed, a byte such as 0xC3 would be negative; as unsigned it compares and
    // shifts as 195.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\' || c == '\'') {
      shown += '\\';
      shown += c;
    } else if (byte < 0x20 || byte > 0x7E) {
      shown += '\\';
      // Three octal digits each time, highest first: a line feed (10) gives 0, 1, 2 and shows as
      // \012. The fixed length keeps a digit that follows in the text apart from the escape.
      for (int shift = 6; shift >= 0; shift -= 3) shown += char('0' + ((byte >> shift) & 7));
    } else {
      shown += c;
    }
  }
  return shown + "'";
}

// Reads the arguments from left to right and stops at the first bad one. That error replaces all
// gathered so far, so "--help --bogus" is a usage error, not a help request.
Parsed parse(const Program& program, std::span<const char* const> arguments) {
  Parsed p;
  bool options_ended = false;
  for (std::size_t k = 0; k < arguments.size(); ++k) {
    const std::string_view a = arguments[k];
    // The programs take no positional arguments, so anything after "--" is refused, even a second
    // "--".
    if (options_ended) return unrecognized(program, a);
    if (a == "--") {
      options_ended = true;
    } else if (a == "--help" || a == "-h" || a == "--version") {
      // The first of the help and version options wins: the action changes only while it is still
      // `run`.
      if (p.action == Action::run) p.action = a == "--version" ? Action::version : Action::help;
    } else if (a == "--accuracy") {
      p.options.accuracy = true;
    } else if (FileOption json = file_option("--json", arguments, k); json.file || json.missing) {
      if (json.missing) return missing_file(program, "--json");
      // A repeated option replaces the earlier file name.
      p.options.json = std::move(json.file);
    } else if (FileOption plot = program.plot ? file_option("--plot", arguments, k) : FileOption{};
               plot.file || plot.missing) {
      if (plot.missing) return missing_file(program, "--plot");
      p.options.plot = std::move(plot.file);
    } else {
      return unrecognized(program, a);
    }
  }
  return p;
}

// The program's own option lines go in directly before the common ones, so program.options must
// end with its own line feed.
std::string usage(const Program& program) {
  const std::string name(program.name);
  return "Usage: " + name + " [OPTION]...\n" + std::string(program.summary) + "\nOptions:\n" +
         std::string(program.options) +
         "  --json FILE    also write the accuracy figures into FILE as JSON Lines, one\n"
         "                 object per system and constant vector (--json=FILE alike);\n"
         "                 with or without --accuracy\n"
         "  -h, --help     show this text and exit\n"
         "  --version      show the version and exit\n"
         "  --             end of the options\n"
         "\n"
         "Exit status:\n"
         "  1    the normal end of a run (not 0: mind this with && and set -e)\n"
         "  0    --help or --version\n" +
         (program.plot ? "  2    a bad command line, or a plot or JSON file that cannot be created\n"
                       : "  2    a bad command line, or a JSON file that cannot be created\n") +
         "  252  a failure whose message catalogue cannot be read\n"
         "  254  the break key, Ctrl-C\n"
         "  255  a failure report on standard error" +
         (program.plot ? "; or a plot or JSON file\n"
                         "       that could not be written\n"
                       : ": an answer that cannot be read, the end\n"
                         "       of the input, output that cannot be written, a JSON file\n"
                         "       that could not be written\n") +
         "\n"
         "The failure report takes its messages from the file that VELM_MESSAGES names,\n"
         "else from velm-messages.txt beside the program, else from\n"
         "../share/velm/velm-messages.txt relative to the program's directory.\n"
         "\n"
         "Report problems at " +
         std::string(velm::report_address) + "\n";
}

std::string version_line(const Program& program) {
  return std::string(program.name) + " (velm) " + std::string(velm::version) + "\n";
}

namespace {

// Writes `text` on `stream` and ends the process with `code`. Text for
// standard output that cannot be written ends it with 255, as a record
// would, and with one line on standard error that says why.
[[noreturn]] void leave(const Program& program, records::platform::Stream stream, std::string_view text, int code) {
  const std::string_view parts[] = {text};
  int error = 0;
  // A short count means that the write failed. For the error stream the code stays as given, since
  // there is no other stream to report on.
  if (records::write_all(stream, parts, &error) < text.size() && stream == records::platform::Stream::output) {
    const std::string line = std::string(program.name) + ": write error" +
                             (error != 0 ? ": " + std::string(std::strerror(error)) : std::string()) + "\n";
    const std::string_view report[] = {line};
    (void)records::write_all(records::platform::Stream::error, report);
    code = 255;
  }
  records::platform::current().exit_process(code);
  // Keeps the [[noreturn]] promise for the compiler.
  std::abort();  // exit_process does not return
}

}  // namespace

// Returns only for an ordinary run; help, version and usage errors end the process inside leave.
Options take_options(const Program& program, int argc, char** argv) {
  // Skips the program name in argv[0]; an argc of 0 or 1 gives an empty span instead of a
  // wrapped-around count.
  const Parsed p = parse(program, std::span<const char* const>(argv + 1, argc > 1 ? std::size_t(argc - 1) : 0));
  using records::platform::Stream;
  switch (p.action) {
    case Action::run: return p.options;
    case Action::help: leave(program, Stream::output, usage(program), 0);
    case Action::version: leave(program, Stream::output, version_line(program), 0);
    case Action::usage_error: break;
  }
  leave(program, Stream::error, p.message, exit_usage);
}

// Ends the process with the same status as a bad command line. The prefix and line feed are added
// here, so `message` is the bare text.
void fail_before_run(const Program& program, std::string_view message) {
  leave(program, records::platform::Stream::error, std::string(program.name) + ": " + std::string(message) + "\n",
        exit_usage);
}

}  // namespace velm::command_line
