// SPDX-License-Identifier: MIT
// The command line as the programs read it, argument by argument.
#include <gtest/gtest.h>

#include <vector>

#include "programs/command_line.h"
#include "programs/version.h"

namespace velm::command_line {
namespace {

using Action = Parsed::Action;

// The two programs stand for both kinds of command line: velm5 takes --plot, while velm3 refuses
// it as unrecognized. The last two texts are what usage() prints, the summary below the "Usage:"
// line and the option lines below "Options:".
const Program velm5{"velm5", true, "Solves Hilbert systems.\n", "  --plot FILE    ...\n"};
const Program velm3{"velm3", false, "Solves a typed system.\n", "  --accuracy     ...\n"};

// The list holds the arguments alone, without the program's name, so an empty one is a run without
// options. Taking a vector by value lets a test pass a braced list of literals.
Parsed parse_line(const Program& program, std::vector<const char*> arguments) { return parse(program, arguments); }

TEST(CommandLine, OptionsOfARun) {
  struct Case {
    std::vector<const char*> arguments;
    bool accuracy;
    const char* plot;  // null: no plot
  };
  // A file name is taken from the next argument, whatever it looks like, or from the text after
  // the '='. In {"--plot", "--accuracy"} the second argument is used up as the name, so accuracy
  // stays false. A "--" with nothing behind it is accepted.
  const Case cases[] = {
      {{}, false, nullptr},
      {{"--"}, false, nullptr},
      {{"--accuracy"}, true, nullptr},
      {{"--accuracy", "--accuracy"}, true, nullptr},
      {{"--plot", "a.svg"}, false, "a.svg"},
      {{"--plot=b.svg", "--accuracy"}, true, "b.svg"},
      {{"--plot", "a.svg", "--plot=b.svg"}, false, "b.svg"},  // the last one wins
      {{"--plot", "--accuracy"}, false, "--accuracy"},        // the next argument is the name
      {{"--plot", "-"}, false, "-"},
      {{"--accuracy", "--"}, true, nullptr},
      {{"--json", "a.json", "--plot", "a.svg"}, false, "a.svg"},  // each option its own name
      {{"--plot=--json"}, false, "--json"},
  };
  for (const Case& c : cases) {
    const Parsed p = parse_line(velm5, c.arguments);
    // A line not read as a run stops the test here, before its options are compared.
    ASSERT_EQ(p.action, Action::run) << c.arguments.size();
    EXPECT_EQ(p.options.accuracy, c.accuracy);
    EXPECT_EQ(p.options.plot.has_value(), c.plot != nullptr);
    // The comparison reads c.plot as text, so the null that stands for no plot must not reach it.
    if (c.plot) {
      EXPECT_EQ(*p.options.plot, c.plot);
    }
  }
}

// --json FILE in every program, read as --plot is.
TEST(CommandLine, JsonFileOfEveryProgram) {
  struct Case {
    const Program* program;
    std::vector<const char*> arguments;
    const char* json;  // null: none
  };
  const Case cases[] = {
      {&velm3, {"--json", "a.json"}, "a.json"},
      {&velm3, {"--json=b.json", "--accuracy"}, "b.json"},
      {&velm5, {"--json", "a.json", "--json=b.json"}, "b.json"},
      {&velm5, {"--plot", "--json"}, nullptr},  // the plot's name
      {&velm3, {"--json", "--accuracy"}, "--accuracy"},
  };
  for (const Case& c : cases) {
    const Parsed p = parse_line(*c.program, c.arguments);
    ASSERT_EQ(p.action, Action::run) << c.arguments.size();
    EXPECT_EQ(p.options.json.has_value(), c.json != nullptr);
    if (c.json) {
      EXPECT_EQ(*p.options.json, c.json);
    }
  }
  // The option text given for velm3 above does not mention --json, so usage() itself must supply
  // this entry.
  EXPECT_NE(usage(velm3).find("--json FILE"), std::string::npos);
}

// Options before the deciding one do not matter: with --accuracy, --version, -h the result is
// version. A later argument that is unrecognized still turns the line into a usage error, as
// {"--help", "-x"} shows below, so parsing cannot stop at the first --help.
TEST(CommandLine, HelpAndVersionComeFirstOfThemWins) {
  EXPECT_EQ(parse_line(velm3, {"--help"}).action, Action::help);
  EXPECT_EQ(parse_line(velm3, {"-h"}).action, Action::help);
  EXPECT_EQ(parse_line(velm3, {"--version"}).action, Action::version);
  EXPECT_EQ(parse_line(velm3, {"--accuracy", "--version", "-h"}).action, Action::version);
  EXPECT_EQ(parse_line(velm3, {"-h", "--version"}).action, Action::help);
  EXPECT_EQ(version_line(velm3), "velm3 (velm) " + std::string(velm::version) + "\n");
  const std::string text = usage(velm5);
  // The summary ends its own line, so the second newline after it makes the blank line before
  // "Options:".
  EXPECT_TRUE(text.starts_with("Usage: velm5 [OPTION]...\nSolves Hilbert systems.\n\nOptions:\n  --plot FILE"));
  EXPECT_NE(text.find("VELM_MESSAGES"), std::string::npos);
  EXPECT_NE(text.find("  1    the normal end"), std::string::npos);
  EXPECT_TRUE(text.ends_with("\nReport problems at " + std::string(velm::report_address) + "\n"));
}

// The first bad argument is the one reported, even after --help. Names must match in full: '--plo'
// is no short form of --plot, and '--jsonx=a' is not --json. An empty name after '=' counts as a
// missing one.
TEST(CommandLine, UsageErrors) {
  struct Case {
    const Program* program;
    std::vector<const char*> arguments;
    const char* message;
  };
  const Case cases[] = {
      {&velm3, {"answers.txt"}, "velm3: unrecognized argument 'answers.txt'; try 'velm3 --help'\n"},
      {&velm3, {"--bogus", "--help"}, "velm3: unrecognized argument '--bogus'; try 'velm3 --help'\n"},
      {&velm3, {"--help", "-x"}, "velm3: unrecognized argument '-x'; try 'velm3 --help'\n"},
      {&velm3, {"--plot", "a.svg"}, "velm3: unrecognized argument '--plot'; try 'velm3 --help'\n"},
      {&velm3, {"--plot=a.svg"}, "velm3: unrecognized argument '--plot=a.svg'; try 'velm3 --help'\n"},
      {&velm3, {"--accuracy=yes"}, "velm3: unrecognized argument '--accuracy=yes'; try 'velm3 --help'\n"},
      {&velm3, {"--", "--help"}, "velm3: unrecognized argument '--help'; try 'velm3 --help'\n"},
      {&velm3, {""}, "velm3: unrecognized argument ''; try 'velm3 --help'\n"},
      {&velm5, {"--plot"}, "velm5: option '--plot' requires a file name; try 'velm5 --help'\n"},
      {&velm5, {"--plot="}, "velm5: option '--plot' requires a file name; try 'velm5 --help'\n"},
      {&velm5, {"--plo"}, "velm5: unrecognized argument '--plo'; try 'velm5 --help'\n"},
      {&velm3, {"--json"}, "velm3: option '--json' requires a file name; try 'velm3 --help'\n"},
      {&velm3, {"--json="}, "velm3: option '--json' requires a file name; try 'velm3 --help'\n"},
      {&velm3, {"--jsonx=a"}, "velm3: unrecognized argument '--jsonx=a'; try 'velm3 --help'\n"},
  };
  for (const Case& c : cases) {
    const Parsed p = parse_line(*c.program, c.arguments);
    EXPECT_EQ(p.action, Action::usage_error) << c.message;
    EXPECT_EQ(p.message, c.message);
  }
}

// Every byte that a terminal could act on, whatever its locale, is shown as
// octal digits; the quote and the backslash are escaped, so the quoted text
// reads back as the argument.
TEST(CommandLine, QuotedNamesAndArguments) {
  const struct {
    // A view carries its own length, which the case with a zero byte needs: measured as a C
    // string, that text would be empty instead of 3 bytes long.
    std::string_view text;
    const char* shown;
  } cases[] = {
      {"a.svg", "'a.svg'"},
      {"", "''"},
      {"x\033[2J\033[HPWNED", "'x\\033[2J\\033[HPWNED'"},
      {"it's", "'it\\'s'"},
      {"a\\b", "'a\\\\b'"},
      {" ~", "' ~'"},  // 0x20 and 0x7E stand as they are
      {std::string_view("\0\n\177", 3), "'\\000\\012\\177'"},
      {"\xC3\xA9\xC2\x9B", "'\\303\\251\\302\\233'"},  // UTF-8 and C1 bytes alike
  };
  for (const auto& c : cases) EXPECT_EQ(quoted(c.text), c.shown);
  // The message must pass its argument through the same quoting: a, quote and escape (byte 27,
  // octal 033) come out as a, \' and \033.
  EXPECT_EQ(parse_line(velm3, {"a'\033"}).message, "velm3: unrecognized argument 'a\\'\\033'; try 'velm3 --help'\n");
}

}  // namespace
}  // namespace velm::command_line
