// SPDX-License-Identifier: MIT
// The programs' command line and the accuracy report, end to end.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/child_process.h"

namespace {

using namespace velm::test;

ChildResult run(const std::string& program, std::vector<std::string> arguments, std::string input = {}) {
  std::vector<std::string> command = program_command(program);
  command.insert(command.end(), arguments.begin(), arguments.end());
  ChildOptions options;
  options.input = std::move(input);
  options.environment = {{"VELM_MESSAGES", std::string(MESSAGES_FILE)}};
  return run_child(command, options);
}

const char* const programs[] = {"velm3", "velm4", "velm5", "velm5-24"};

TEST(CommandLine, HelpOnStandardOutput) {
  for (const char* program : programs) {
    for (const char* option : {"--help", "-h"}) {
      // --accuracy comes first to show that help still wins over an option read before it. The
      // exit code is 0 here, while a completed run ends with 1.
      const ChildResult r = run(program, {"--accuracy", option});
      EXPECT_EQ(r.exit_code, 0) << program;
      EXPECT_TRUE(r.out.starts_with("Usage: " + std::string(program) + " [OPTION]...\n")) << r.out;
      EXPECT_TRUE(r.out.ends_with("\n"));
      EXPECT_EQ(r.out.find('\r'), std::string::npos) << "lines end with LF alone";
      EXPECT_NE(r.out.find("--accuracy"), std::string::npos);
      EXPECT_NE(r.out.find("VELM_MESSAGES"), std::string::npos);
      EXPECT_EQ(r.out.find("--plot") != std::string::npos, std::string(program).starts_with("velm5"));
      EXPECT_EQ(r.err, "");
    }
  }
}

TEST(CommandLine, VersionFromTheProject) {
  for (const char* program : programs) {
    const ChildResult r = run(program, {"--version"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, std::string(program) + " (velm) " VELM_VERSION "\n");
    EXPECT_EQ(r.err, "");
  }
  // Pins the number itself, since the loop would accept whatever the build passes in. A new
  // version must be entered here as well.
  EXPECT_STREQ(VELM_VERSION, "1.2.0");
}

TEST(CommandLine, UsageErrorsExitWithTwoAndNothingOnStandardOutput) {
  struct Case {
    const char* program;
    std::vector<std::string> arguments;
    const char* message;
  };
  // After -- even --help is an ordinary argument and is refused. A --plot at the end has no word
  // left for its file name. velm4 has no --plot, so its message names the option and not the x.svg
  // behind it.
  const Case cases[] = {
      {"velm3", {"answers.txt"}, "velm3: unrecognized argument 'answers.txt'; try 'velm3 --help'\n"},
      {"velm4", {"--plot", "x.svg"}, "velm4: unrecognized argument '--plot'; try 'velm4 --help'\n"},
      {"velm5", {"--", "--help"}, "velm5: unrecognized argument '--help'; try 'velm5 --help'\n"},
      {"velm5", {"--accuracy", "--plot"}, "velm5: option '--plot' requires a file name; try 'velm5 --help'\n"},
      {"velm5-24", {"-x"}, "velm5-24: unrecognized argument '-x'; try 'velm5-24 --help'\n"},
  };
  for (const Case& c : cases) {
    const ChildResult r = run(c.program, c.arguments, "2\n");
    EXPECT_EQ(r.exit_code, 2) << c.message;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.message);
  }
}

// --help and --version to a standard output that refuses them: exit code
// 255, as for a record, and a line on standard error that says why.
TEST(CommandLine, HelpAndVersionToRefusedOutputSayWhy) {
  // message depends on the output kind: a write to the full device fails with ENOSPC, a write to a
  // closed descriptor with EBADF, and the text after "write error" is the system's wording for
  // that error.
  const struct {
    const char* program;
    const char* option;
    OutputKind output;
    const char* message;
  } cases[] = {
      {"velm5", "--help", OutputKind::file, "velm5: write error: No space left on device\n"},
      {"velm3", "--version", OutputKind::file, "velm3: write error: No space left on device\n"},
      {"velm5", "--version", OutputKind::closed, "velm5: write error: Bad file descriptor\n"},
      {"velm4", "-h", OutputKind::closed, "velm4: write error: Bad file descriptor\n"},
  };
  for (const auto& c : cases) {
    ChildOptions options;
    options.output_kind = c.output;
    options.output_path = "/dev/full";
    std::vector<std::string> command = program_command(c.program);
    command.push_back(c.option);
    const ChildResult r = run_child(command, options);
    EXPECT_EQ(r.exit_code, 255) << c.message;
    EXPECT_EQ(r.err, c.message);
  }
}

// An argument or a file name reaches standard error quoted, so that its
// bytes cannot act on the user's terminal.
TEST(CommandLine, ArgumentsAndFileNamesAreQuotedInMessages) {
  const ChildResult usage = run("velm3", {"x\033[2J\033[HPWNED"});
  EXPECT_EQ(usage.exit_code, 2);
  EXPECT_EQ(usage.err, "velm3: unrecognized argument 'x\\033[2J\\033[HPWNED'; try 'velm3 --help'\n");
  const ChildResult plot = run("velm5", {"--plot", "/nonexistent-velm-dir/\033]8;;x\a'.svg"});
  EXPECT_EQ(plot.exit_code, 2);
  // BEL becomes \007 and the quote inside the name gets a backslash, so the quote that closes the
  // name can still be told from one that belongs to it.
  EXPECT_EQ(plot.err,
            "velm5: cannot create the plot file '/nonexistent-velm-dir/\\033]8;;x\\007\\'.svg': "
            "No such file or directory\n");
}

// The console line of a record written with the blank carriage control.
std::string line(const std::string& text) { return "\r\n" + text; }

// --accuracy changes nothing of the classic output, and only adds to it.
TEST(Accuracy, AddsToTheClassicOutputOnly) {
  const std::string answers = "2\n2\n1\n3\n1\n1\n2\nn\n";
  for (const char* program : {"velm3", "velm4"}) {
    // Both programs solve 2x + y = 3 and x + y = 2. velm4 also asks for the number of constant
    // vectors, hence the extra 1 after N.
    const std::string input = std::string(program) == "velm4" ? "2\n1\n2\n1\n3\n1\n1\n2\nn\n" : answers;
    ChildResult plain = run(program, {}, input);
    ChildResult with = run(program, {"--accuracy", "--"}, input);
    ASSERT_TRUE(mask_date(plain.out) && mask_date(with.out));
    const std::string question = "\r\n EVALUATE MORE?";
    const std::size_t end = plain.out.find(question);
    ASSERT_NE(end, std::string::npos);
    EXPECT_EQ(with.out.substr(0, end), plain.out.substr(0, end)) << program;
    // The part from the question on has plain.out.size() - end bytes, and the longer output must
    // end with the same bytes. Together with the check above, this leaves the space between the
    // two parts as the one place where anything may be added.
    EXPECT_EQ(with.out.substr(with.out.size() - (plain.out.size() - end)), plain.out.substr(end));
    EXPECT_EQ(with.err, plain.err);
    EXPECT_EQ(with.exit_code, 1);
  }
}

// The report after each evaluation, between the solution and the question
// whether to go on.
TEST(Accuracy, ReportsOfVelm3AndVelm4) {
  struct Case {
    const char* program;
    const char* input;
    std::string records;  // after the ACCURACY heading
  };
  const std::string ill = line("WARNING -- MATRIX IS ILL-CONDITIONED IN SINGLE PRECISION");
  // The largest absolute row sum of ((2, 1), (1, 1)) is 3, and that of its inverse ((1, -1), (-1,
  // 2)) is 3 too, so both figures are 9.
  const std::string condition9 =
      line("    CONDITION NUMBER             9.0000E+00") + line("    FROM THE COMPUTED INVERSE    9.0000E+00");
  // With constant vectors the componentwise figure is the norm of |A^-1|(|A||x| + |b|) over that
  // of x. In the first row |A||x| + |b| is (6, 4), |A^-1| turns it into (10, 14), and x is (1, 1),
  // so it is 14. In the exactly singular matrix the second and third rows are 2 and 0.5 times the
  // first, hence rank 1. In the last row 1E39 lies beyond the largest single, about 3.4E38, so it
  // is not finite once stored.
  const Case cases[] = {
      // 2x + y = 3, x + y = 2: solved exactly, so both the error and the
      // guaranteed bound are 0; the condition number is 3 x 3, the
      // estimate's rounding term 42 u.
      {"velm3", "2\n2\n1\n3\n1\n1\n2\nn\n",
       condition9 + line("    COMPONENTWISE CONDITION      1.4000E+01") +
           line("    BACKWARD ERROR               0.0000E-01") + line("    ESTIMATED BOUND              2.5034E-06") +
           line("    GUARANTEED BOUND             0.0000E-01") + line("    ERROR                        0.0000E-01") +
           line("    CORRECT DIGITS") + line("  8  8") + line("    CORRECTLY ROUNDED SOLUTION") +
           line(" 1.0000E+00  1.0000E+00")},
      // The same matrix without constant vectors: its inverse is exact, and
      // || |A^-1||A||A^-1| || / ||A^-1|| = 17 / 3.
      {"velm4", "2\n0\n2\n1\n1\n1\nn\n",
       condition9 + line("    COMPONENTWISE CONDITION      5.6667E+00") +
           line("    ERROR                        0.0000E-01") + line("    RESIDUAL                     0.0000E-01") +
           line("    CORRECT DIGITS") + line("  8  8") + line("  8  8") + line("    CORRECTLY ROUNDED INVERSE") +
           line(" 1.0000E+00 -1.0000E+00") + line("-1.0000E+00  2.0000E+00")},
      // Rows scaled by 1, 1e-10 and 1e-20: the normwise condition number is
      // huge, the componentwise one 42, and the answer good: no warning.
      {"velm3", "3\n1\n2\n3\n6\n1e-10\n1e-10\n2e-10\n4e-10\n1e-20\n3e-20\n1e-20\n5e-20\nn\n",
       line("    CONDITION NUMBER             2.0000E+20") + line("    FROM THE COMPUTED INVERSE    2.0000E+20") +
           line("    COMPONENTWISE CONDITION      4.2000E+01") + line("    BACKWARD ERROR               5.9605E-09") +
           line("    ESTIMATED BOUND              1.0133E-05") + line("    GUARANTEED BOUND             1.1921E-07") +
           line("    ERROR                        1.1921E-07") + line("    CORRECT DIGITS") + line("  6  8  7") +
           line("    CORRECTLY ROUNDED SOLUTION") + line(" 1.0000E+00  1.0000E+00  1.0000E+00")},
      // Two vectors, the second 0: its componentwise condition is NONE.
      // The inverse of diag(1e-40, 1) overflows where the solution does
      // not: the figures made from it say NONE, the others stand.
      {"velm4", "2\n2\n1e-40\n0\n1e-40\n0\n0\n1\n1\n0\nn\n",
       line("    CONDITION NUMBER             1.0000E+40") + line("    FROM THE COMPUTED INVERSE          NONE") +
           line("    COMPONENTWISE CONDITION      2.0000E+00        NONE") +
           line("    BACKWARD ERROR               0.0000E-01  0.0000E-01") +
           line("    ESTIMATED BOUND                    NONE        NONE") +
           line("    GUARANTEED BOUND                   NONE        NONE") +
           line("    ERROR                        0.0000E-01  0.0000E-01") + line("    CORRECT DIGITS") +
           line("  8  8") + line("  8  8") + line("    CORRECTLY ROUNDED SOLUTION") + line(" 1.0000E+00  0.0000E-01") +
           line(" 1.0000E+00  0.0000E-01")},
      // 3 fl(1/3) - 1 = 2^-25: single precision cancels the second pivot;
      // the condition number is 4 x 4 x 2^25.
      {"velm3", "2\n3\n1\n4\n1\n0.33333334\n1.33333334\nn\n",
       line("    THE STORED MATRIX IS NOT SINGULAR; SINGLE PRECISION LOST IT") +
           line("    CONDITION NUMBER             5.3687E+08") + line("    COMPONENTWISE CONDITION      1.3422E+08") +
           ill},
      {"velm4", "3\n1\n1\n2\n3\n1\n2\n4\n6\n2\n0.5\n1\n1.5\n3\nn\n",
       line("    THE STORED MATRIX IS EXACTLY SINGULAR, RANK  1")},
      {"velm3", "2\n1E39\n1\n3\n1\n1\n2\nn\n", line("    THE SYSTEM HOLDS A VALUE THAT IS NOT FINITE")},
  };
  for (const Case& c : cases) {
    const ChildResult r = run(c.program, {"--accuracy"}, c.input);
    // Heading, figures and question are searched for as one string, so an extra, missing or
    // reordered line between them fails the test. What stands before the heading is not compared,
    // so the date needs no masking.
    EXPECT_NE(r.out.find("\r\n\r\n    ACCURACY" + c.records + "\r\n EVALUATE MORE?"), std::string::npos)
        << visible(r.out);
    EXPECT_EQ(r.exit_code, 1);
  }
}

// VELM5's table: the classic output, then the table, then the stop.
TEST(Accuracy, Velm5TableAfterTheClassicOutput) {
  for (const char* program : {"velm5", "velm5-24"}) {
    ChildResult plain = run(program, {});
    ChildResult with = run(program, {"--accuracy"});
    ASSERT_TRUE(mask_date(plain.out) && mask_date(with.out));
    // An ASSERT, because the substr below cuts by length alone: what it yields is the table only
    // if the plain output is a true prefix.
    ASSERT_TRUE(with.out.starts_with(plain.out)) << program;
    const std::string table = read_file(std::string(EXPECTED_DIR) + "/" + program + "-accuracy.out");
    EXPECT_EQ(visible(with.out.substr(plain.out.size())), visible(table));
    EXPECT_EQ(with.err, plain.err);
    EXPECT_EQ(with.exit_code, 1);
  }
}

}  // namespace

namespace {

// Builds a path and creates nothing. The process id keeps test processes that run at the same time
// apart, but within one process the same name gives the same path, so the loops put the program
// into it. An empty TMPDIR counts as unset.
std::string temporary_path(const std::string& name) {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir && *dir ? dir : "/tmp") + "/velm-options-" + std::to_string(::getpid()) + "-" + name;
}

int count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The plot: the classic output unchanged, and a picture that an XML parser
// accepts and a real SVG renderer draws.
TEST(Plot, WellFormedAndRendered) {
  const std::string xmllint = find_on_path("xmllint");
  const std::string rsvg_convert = find_on_path("rsvg-convert");
  if (xmllint.empty()) GTEST_SKIP() << "xmllint is not installed (Debian's libxml2-utils)";
  if (rsvg_convert.empty()) GTEST_SKIP() << "rsvg-convert is not installed (Debian's librsvg2-bin)";
  for (const char* program : {"velm5", "velm5-24"}) {
    const std::string svg = temporary_path(std::string(program) + ".svg");
    const std::string png = temporary_path(std::string(program) + ".png");
    ChildResult plain = run(program, {});
    // Gives the option twice, in both spellings. The last one has to win, because the picture is
    // read from svg afterwards.
    ChildResult with = run(program, {"--plot", "ignored.svg", "--plot=" + svg});
    ASSERT_TRUE(mask_date(plain.out) && mask_date(with.out));
    EXPECT_EQ(with.out, plain.out);
    EXPECT_EQ(with.err, plain.err);
    EXPECT_EQ(with.exit_code, 1);
    const std::string text = read_file(svg);
    EXPECT_TRUE(
        text.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\""));
    EXPECT_EQ(count(text, "<polyline"), 9) << "one unbroken line per series";
    for (const char* label : {"order N", "condition number", "relative error", "1: no correct digit", "backward error",
                              "guaranteed bound", "exact Hilbert matrix H(N)"})
      EXPECT_NE(text.find(label), std::string::npos) << label;
    EXPECT_EQ(run_child({xmllint, "--noout", svg}).exit_code, 0);
    const ChildResult rendered = run_child({rsvg_convert, "--format=png", "--output=" + png, svg});
    EXPECT_EQ(rendered.exit_code, 0) << rendered.err;
    EXPECT_TRUE(read_file(png).starts_with("\x89PNG\r\n\x1a\n"));
    std::remove(svg.c_str());
    std::remove(png.c_str());
  }
}

TEST(Plot, FileThatCannotBeCreatedStopsBeforeAnything) {
  // The plot file is opened before the first record is written: there is no output at all, and the
  // exit code is 2, as for a usage error.
  const ChildResult r = run("velm5", {"--accuracy", "--plot", "/nonexistent-velm-dir/plot.svg"});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "velm5: cannot create the plot file '/nonexistent-velm-dir/plot.svg': No such file or directory\n");
}

TEST(Plot, FileThatCannotBeWrittenEndsAfterTheClassicOutput) {
  ChildResult plain = run("velm5", {});
  // /dev/full can be opened, so the run starts and the classic output is complete. It is the
  // writing of the plot that fails, and the exit code is 255 instead of 2.
  ChildResult r = run("velm5", {"--plot", "/dev/full"});
  ASSERT_TRUE(mask_date(plain.out) && mask_date(r.out));
  EXPECT_EQ(r.exit_code, 255);
  EXPECT_EQ(r.out, plain.out);
  EXPECT_EQ(r.err, "\r\nvelm5: cannot write the plot file '/dev/full': No space left on device\r\n");
}

}  // namespace

namespace {

// Just enough of a JSON reader for the figures' lines: objects, arrays,
// numbers (read by strtod), strings without escapes, true, false, null.
struct Json {
  // kind tells which field counts: number for numbers and for booleans (1 or 0), and text, items
  // or members for the kinds that need them. A null leaves the fields at their defaults.
  enum class Kind { null, boolean, number, text, array, object } kind = Kind::null;
  double number = 0;
  std::string text;
  std::vector<Json> items;
  std::map<std::string, Json> members;
  // at() throws std::out_of_range for a key that is not there, so a figure absent from a line
  // fails the test and cannot be taken for a null.
  const Json& operator[](const std::string& key) const { return members.at(key); }
};

// Recursive descent over one line: value() calls itself for items and members while at moves
// forward through s. Once set, failed stays set; it ends the loops and leaves the verdict to the
// caller. No step skips blanks between tokens. s is a view, so the text must outlive the reader.
struct JsonReader {
  std::string_view s;
  std::size_t at = 0;
  bool failed = false;
  char peek() const { return at < s.size() ? s[at] : '\0'; }
  bool take(char c) {
    if (peek() != c) return false;
    ++at;
    return true;
  }
  std::string text() {
    std::string t;
    if (!take('"')) failed = true;
    while (!failed && at < s.size() && s[at] != '"') t += s[at++];
    if (!take('"')) failed = true;
    return t;
  }
  Json value() {
    Json v;
    if (peek() == '{') {
      v.kind = Json::Kind::object;
      ++at;
      // A member has to be followed by a comma or the closing brace; a comma right before the
      // brace is accepted. When the input runs out, text() sets failed, so an unclosed object
      // cannot loop for ever.
      while (!failed && !take('}')) {
        std::string key = text();
        if (!take(':')) failed = true;
        v.members[key] = value();
        if (!take(',') && peek() != '}') failed = true;
      }
    } else if (peek() == '[') {
      v.kind = Json::Kind::array;
      ++at;
      while (!failed && !take(']')) {
        v.items.push_back(value());
        if (!take(',') && peek() != ']') failed = true;
      }
    } else if (peek() == '"') {
      v.kind = Json::Kind::text;
      v.text = text();
    } else if (s.substr(at).starts_with("null")) {
      at += 4;
    } else if (s.substr(at).starts_with("true") || s.substr(at).starts_with("false")) {
      v.kind = Json::Kind::boolean;
      v.number = s[at] == 't';
      at += s[at] == 't' ? 4 : 5;
    } else {
      v.kind = Json::Kind::number;
      // strtod needs a terminated string, which a view does not guarantee, so up to 40 characters
      // are copied. That is more than a double in its shortest exact form takes.
      const std::string rest(s.substr(at, 40));
      char* end = nullptr;
      v.number = std::strtod(rest.c_str(), &end);
      if (end == rest.c_str()) failed = true;
      at += std::size_t(end - rest.c_str());
    }
    return v;
  }
};

std::vector<Json> read_json_lines(const std::string& text) {
  std::vector<Json> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    JsonReader r{line};
    lines.push_back(r.value());
    // A line must be one value and nothing more, so text left over behind it counts as an error.
    // EXPECT lets the loop go on: a bad line is reported but keeps its place in the result.
    EXPECT_FALSE(r.failed || r.at != line.size()) << line;
  }
  return lines;
}

// The printed figure lines of one ACCURACY block: label -> its fields.
std::map<std::string, std::vector<std::string>> printed_figures(const std::string& block) {
  std::map<std::string, std::vector<std::string>> figures;
  std::istringstream in(block);
  for (std::string line; std::getline(in, line, '\n');) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // A figure line has four blanks, a label 27 columns wide and then fields of 12. Lines under 32
    // columns have no room for a field, which leaves out headings such as CORRECT DIGITS, and the
    // rows of a solution do not start with four blanks.
    if (line.size() < 32 || line.substr(0, 4) != "    ") continue;
    std::string label = line.substr(4, 27);
    label.erase(label.find_last_not_of(' ') + 1);
    // Counted from 0, the first field fills columns 31 to 42 and the second 43 to 54, so with two
    // vectors one label can yield 2.0000E+00 and NONE. A field must not be all blank, or the
    // substr below would throw.
    for (std::size_t at = 31; at + 12 <= line.size(); at += 12) {
      std::string field = line.substr(at, 12);
      figures[label].push_back(field.substr(field.find_first_not_of(' ')));
    }
  }
  return figures;
}

// The JSON lines hold what the printed report shows, at full precision:
// each printed figure is its JSON number to five digits (the guaranteed
// bound rounded upward), NONE where JSON has null, the same correct digits.
TEST(Json, ReadBackAndComparedWithThePrintedFigures) {
  const std::string path = temporary_path("velm4.json");
  // diag(1e-40, 1), whose inverse overflows, with b = (1e-40, 1) and b = 0;
  // 3x = 1, y = 0; the inverse of ((2, 1), (1, 1)).
  const std::string input = "2\n2\n1e-40\n0\n1e-40\n0\n0\n1\n1\n0\ny\n2\n1\n3\n0\n1\n0\n1\n0\ny\n2\n0\n2\n1\n1\n1\nn\n";
  const ChildResult r = run("velm4", {"--accuracy", "--json", path}, input);
  ASSERT_EQ(r.exit_code, 1) << r.err;
  const std::vector<Json> lines = read_json_lines(read_file(path));
  // Three systems but four lines: one for each constant vector, 2 + 1, and one for the inverse.
  ASSERT_EQ(lines.size(), 4u);
  std::vector<std::string> blocks;
  // A block runs from its heading to the next one and so takes in the dialogue of the following
  // system as well. printed_figures passes over those lines.
  for (std::size_t at = r.out.find("    ACCURACY"); at != std::string::npos;) {
    const std::size_t next = r.out.find("    ACCURACY", at + 1);
    blocks.push_back(r.out.substr(at, next == std::string::npos ? std::string::npos : next - at));
    at = next;
  }
  ASSERT_EQ(blocks.size(), 3u);
  const std::map<std::string, std::string> keys = {{"CONDITION NUMBER", "condition"},
                                                   {"FROM THE COMPUTED INVERSE", "from_inverse"},
                                                   {"COMPONENTWISE CONDITION", "componentwise_condition"},
                                                   {"BACKWARD ERROR", "backward_error"},
                                                   {"ESTIMATED BOUND", "estimated_bound"},
                                                   {"GUARANTEED BOUND", "guaranteed_bound"},
                                                   {"ERROR", "error"},
                                                   {"RESIDUAL", "residual"}};
  int compared = 0;
  for (const Json& line : lines) {
    EXPECT_EQ(line["program"].text, "velm4");
    const int system = int(line["system"].number);
    const bool inverse = line["vector"].kind == Json::Kind::null;
    // Systems and vectors count from 1 in the file, but from 0 in blocks and in the printed
    // fields. A null vector marks the line of an inverse, whose figures stand in the first field.
    const std::size_t vector = inverse ? 0 : std::size_t(line["vector"].number) - 1;
    const auto printed = printed_figures(blocks.at(std::size_t(system - 1)));
    for (const auto& [label, key] : keys) {
      if (!printed.contains(label)) continue;
      SCOPED_TRACE(label + " of system " + std::to_string(system));
      // The first two labels describe the matrix and have a single field, however many vectors
      // there are.
      const std::string field =
          printed.at(label).at(label == "CONDITION NUMBER" || label == "FROM THE COMPUTED INVERSE" ? 0 : vector);
      const Json& value = line[key];
      ++compared;
      if (field == "NONE") {
        EXPECT_EQ(value.kind, Json::Kind::null);
        continue;
      }
      ASSERT_EQ(value.kind, Json::Kind::number);
      const double shown = std::strtod(field.c_str(), nullptr);
      // One step of the fifth digit. For 17 / 3 the exponent is 0 and the unit 1e-4; the printed
      // 5.6667 is off by 3.3e-5, less than half of that. The factors 1.0001 and 0.5001 leave room
      // for rounding in double arithmetic. Zero has no logarithm, so its unit is 0, and the check
      // to the nearest digit then demands a printed 0.
      const double unit = value.number == 0 ? 0 : std::pow(10.0, std::floor(std::log10(value.number)) - 4);
      // A bound printed too small would no longer be a bound, so the printed value may lie up to
      // one step above the stored number but not below it.
      if (key == "guaranteed_bound") {
        EXPECT_GE(shown, value.number);
        EXPECT_LT(shown - value.number, unit * 1.0001);
      } else {
        EXPECT_LE(std::abs(shown - value.number), unit * 0.5001);
      }
    }
  }
  // Seven figures for each of the three vector lines and five for the inverse. Labels without a
  // printed figure are skipped above, so this sum is what notices a label that has stopped
  // matching.
  EXPECT_EQ(compared, 7 + 7 + 7 + 5);
  // Shortest decimals that read back exactly, singles included.
  EXPECT_NE(read_file(path).find("\"solution\":[0.3333333432674408,0]"), std::string::npos);
  EXPECT_EQ(lines[2]["correct_digits"].items.size(), 2u);
  // Index 2 is the second system, 3x = 1 and y = 0. The single nearest to 1/3 is off by a relative
  // 2^-25, about 3.0e-8, which counts as 7 correct digits.
  EXPECT_EQ(lines[2]["correct_digits"].items[0].number, 7);
  EXPECT_EQ(lines[3]["inverse"].items[1].items[1].number, 2);
  std::remove(path.c_str());
}

// Every program writes the file; VELM5 a line per order, with the figures
// only it has. Without --accuracy the console bytes are the classic ones.
TEST(Json, EveryProgramWithoutChangingTheClassicOutput) {
  struct Case {
    const char* program;
    const char* input;
    // One line per constant vector for velm3 and velm4. The other two write one per order: 31 for
    // orders 2 to 32, 23 for orders 2 to 24.
    std::size_t lines;
  };
  const Case cases[] = {{"velm3", "2\n2\n1\n3\n1\n1\n2\nn\n", 1},
                        {"velm4", "2\n3\n2\n1\n3\n0\n1\n1\n1\n2\n0\n2\nn\n", 3},
                        {"velm5", "", 31},
                        {"velm5-24", "", 23}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    const std::string path = temporary_path(std::string(c.program) + ".json");
    ChildResult plain = run(c.program, {}, c.input);
    ChildResult with = run(c.program, {"--json=" + path}, c.input);
    ASSERT_TRUE(mask_date(plain.out) && mask_date(with.out));
    EXPECT_EQ(with.out, plain.out);
    EXPECT_EQ(with.exit_code, 1);
    const std::vector<Json> lines = read_json_lines(read_file(path));
    ASSERT_EQ(lines.size(), c.lines);
    for (std::size_t k = 0; k < lines.size(); ++k) {
      EXPECT_EQ(lines[k]["program"].text, c.program);
      EXPECT_EQ(lines[k]["status"].text, "solved");
      if (std::string(c.program).starts_with("velm5")) {
        // Line k belongs to order k + 2, so the lines must also come in ascending order without a
        // gap.
        EXPECT_EQ(lines[k]["order"].number, double(k + 2));
        EXPECT_EQ(lines[k]["condition_of_hilbert"].kind, Json::Kind::number);
        EXPECT_EQ(lines[k]["error_from_ones"].kind, Json::Kind::number);
      }
    }
    std::remove(path.c_str());
  }
}

TEST(Json, FileThatCannotBeCreatedOrWritten) {
  const ChildResult created = run("velm3", {"--json", "/nonexistent-velm-dir/a.json"}, "2\n");
  EXPECT_EQ(created.exit_code, 2);
  EXPECT_EQ(created.out, "");
  EXPECT_EQ(created.err,
            "velm3: cannot create the JSON file '/nonexistent-velm-dir/a.json': No such file or directory\n");
  // Opening /dev/full succeeds and writing to it fails, hence 255 here and 2 above. The message is
  // searched for within standard error, so other text may stand beside it.
  const ChildResult written = run("velm3", {"--json", "/dev/full"}, "2\n2\n1\n3\n1\n1\n2\nn\n");
  EXPECT_EQ(written.exit_code, 255);
  EXPECT_NE(written.err.find("velm3: cannot write the JSON file '/dev/full': No space left on device"),
            std::string::npos)
      << written.err;
}

}  // namespace
