// SPDX-License-Identifier: MIT
// The programs' command line and the accuracy report, end to end.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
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
  EXPECT_STREQ(VELM_VERSION, "1.2.0");
}

TEST(CommandLine, UsageErrorsExitWithTwoAndNothingOnStandardOutput) {
  struct Case {
    const char* program;
    std::vector<std::string> arguments;
    const char* message;
  };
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

// The console line of a record written with the blank carriage control.
std::string line(const std::string& text) { return "\r\n" + text; }

// --accuracy changes nothing of the classic output, and only adds to it.
TEST(Accuracy, AddsToTheClassicOutputOnly) {
  const std::string answers = "2\n2\n1\n3\n1\n1\n2\nn\n";
  for (const char* program : {"velm3", "velm4"}) {
    const std::string input = std::string(program) == "velm4" ? "2\n1\n2\n1\n3\n1\n1\n2\nn\n" : answers;
    ChildResult plain = run(program, {}, input);
    ChildResult with = run(program, {"--accuracy", "--"}, input);
    ASSERT_TRUE(mask_date(plain.out) && mask_date(with.out));
    const std::string question = "\r\n EVALUATE MORE?";
    const std::size_t end = plain.out.find(question);
    ASSERT_NE(end, std::string::npos);
    EXPECT_EQ(with.out.substr(0, end), plain.out.substr(0, end)) << program;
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
  const std::string condition9 =
      line("    CONDITION NUMBER             9.0000E+00") + line("    FROM THE COMPUTED INVERSE    9.0000E+00");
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
    ASSERT_TRUE(with.out.starts_with(plain.out)) << program;
    const std::string table = read_file(std::string(EXPECTED_DIR) + "/" + program + "-accuracy.out");
    EXPECT_EQ(visible(with.out.substr(plain.out.size())), visible(table));
    EXPECT_EQ(with.err, plain.err);
    EXPECT_EQ(with.exit_code, 1);
  }
}

}  // namespace

namespace {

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
  if (std::string(XMLLINT).empty() || std::string(RSVG_CONVERT).empty())
    GTEST_SKIP() << "needs xmllint (libxml2-utils) and rsvg-convert (librsvg2-bin)";
  for (const char* program : {"velm5", "velm5-24"}) {
    const std::string svg = temporary_path(std::string(program) + ".svg");
    const std::string png = temporary_path(std::string(program) + ".png");
    ChildResult plain = run(program, {});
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
    EXPECT_EQ(run_child({XMLLINT, "--noout", svg}).exit_code, 0);
    const ChildResult rendered = run_child({RSVG_CONVERT, "--format=png", "--output=" + png, svg});
    EXPECT_EQ(rendered.exit_code, 0) << rendered.err;
    EXPECT_TRUE(read_file(png).starts_with("\x89PNG\r\n\x1a\n"));
    std::remove(svg.c_str());
    std::remove(png.c_str());
  }
}

TEST(Plot, FileThatCannotBeCreatedStopsBeforeAnything) {
  const ChildResult r = run("velm5", {"--accuracy", "--plot", "/nonexistent-velm-dir/plot.svg"});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "velm5: cannot create the plot file '/nonexistent-velm-dir/plot.svg': No such file or directory\n");
}

TEST(Plot, FileThatCannotBeWrittenEndsAfterTheClassicOutput) {
  ChildResult plain = run("velm5", {});
  ChildResult r = run("velm5", {"--plot", "/dev/full"});
  ASSERT_TRUE(mask_date(plain.out) && mask_date(r.out));
  EXPECT_EQ(r.exit_code, 255);
  EXPECT_EQ(r.out, plain.out);
  EXPECT_EQ(r.err, "\r\nvelm5: cannot write the plot file '/dev/full': No space left on device\r\n");
}

}  // namespace
