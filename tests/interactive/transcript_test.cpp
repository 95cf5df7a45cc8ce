// SPDX-License-Identifier: MIT
// VELM3 and VELM4 fed with answers from a file or a pipe: standard output,
// standard error and the exit code against the expected transcripts, whole
// sessions spelled out byte by byte, and how much of its input a run takes.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "tests/interactive/shell_line.h"
#include "tests/support/child_process.h"

namespace {

using namespace velm::test;

std::string case_file(const std::string& name) { return std::string(CASES_DIR) + "/" + name; }

// VELM_MESSAGES is set here, so no run depends on what the caller's environment holds under that
// name. In the pipe test the shell gets it and hands it on to the program.
ChildOptions answers(std::string input, InputKind kind = InputKind::pipe) {
  ChildOptions options;
  options.input = std::move(input);
  options.input_kind = kind;
  options.environment = {{"VELM_MESSAGES", std::string(MESSAGES_FILE)}};
  return options;
}

ChildResult run(const std::string& program, std::string input, InputKind kind = InputKind::pipe) {
  return run_child(program_command(program), answers(std::move(input), kind));
}

// Works character by character, so "1\nrest\n" becomes "1\r\nrest\r\n". The text must have plain
// LF ends: a line that already ends in CR LF would come out with two CRs.
std::string with_crlf(const std::string& lines) {
  std::string converted;
  for (char c : lines) converted += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return converted;
}

// toupper is defined for unsigned char values and EOF alone, so a negative char must be cast
// first.
std::string upper(std::string text) {
  for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The report of a normal stop on standard error: "velm3" gives END VELM3 PROGRAM between two CR LF
// pairs. Transcript expects exactly this whenever failure is null.
std::string stop_line(const std::string& program) {
  return "\r\nExecution terminated : END " + upper(program) + " PROGRAM\r\n";
}

// Every run begins with the date, the heading and the first question.
const std::string opening =
    "\r\nDDDDDDDDDD"
    "\f\r SIMULTANEOUS SOLUTION BY GAUSS-JORDAN ELIMINATION"
    "\r\nHOW MANY EQUATIONS?  ";

struct Case {
  const char* name;
  const char* program;
  const char* input;    // cases/<input>.in, and cases/<input>.err the expected failure report
  const char* out;      // cases/<out>.out, standard output with the date masked
  const char* failure;  // e.g. "114 in INPUT     Error number 2514"; null for the normal stop
  bool called = false;  // the report names the main routine's call of INPUT
  bool crlf = false;    // the input's lines are sent with CR LF ends
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// The answers are not echoed, so runs that stop at the same question can share one .out file: an N
// of 1, a negative N and an empty line expect velm3-stopped-at-n. When the input ends at the last
// reply, the report names VELM3 or VELM4 itself instead of INPUT, so those two rows leave called
// false.
const Case cases[] = {
    {"velm3_two_evaluations", "velm3", "velm3-two-evaluations", "velm3-two-evaluations", nullptr},
    {"velm3_crlf_lines", "velm3", "velm3-two-evaluations", "velm3-two-evaluations", nullptr, false, true},
    {"velm3_asked_again_to_eight", "velm3", "velm3-asked-again-to-eight", "velm3-asked-again-to-eight", nullptr},
    {"velm3_n_one", "velm3", "velm3-n-one", "velm3-stopped-at-n", nullptr},
    {"velm3_n_negative", "velm3", "velm3-n-negative", "velm3-stopped-at-n", nullptr},
    {"velm3_n_empty_line", "velm3", "velm3-n-empty", "velm3-stopped-at-n", nullptr},
    {"velm3_singular", "velm3", "velm3-singular", "velm3-singular", nullptr},
    {"velm3_letter_for_n", "velm3", "velm3-letter-for-n", "velm3-failed-at-n", "114 in INPUT     Error number 2514",
     true},
    {"velm3_sign_alone_for_n", "velm3", "velm3-sign-alone-for-n", "velm3-failed-at-n",
     "114 in INPUT     Error number 2530", true},
    {"velm3_long_line", "velm3", "velm3-long-line", "velm3-failed-at-n", "114 in INPUT     Error number 3024", true},
    {"velm3_bad_coefficient", "velm3", "velm3-bad-coefficient", "velm3-failed-at-coefficient",
     "122 in INPUT     Error number 2519", true},
    {"velm3_unended_line", "velm3", "velm3-unended-line", "velm3-failed-at-coefficient",
     "122 in INPUT     Error number 3023", true},
    {"velm3_end_in_equation", "velm3", "velm3-end-in-equation", "velm3-end-in-equation",
     "122 in INPUT     Error number -1", true},
    {"velm3_bad_constant", "velm3", "velm3-bad-constant", "velm3-bad-constant", "125 in INPUT     Error number 2519",
     true},
    {"velm3_end_at_reply", "velm3", "velm3-end-at-reply", "velm3-end-at-reply", "68 in VELM3     Error number -1"},
    {"velm4_inverse", "velm4", "velm4-inverse", "velm4-inverse", nullptr},
    {"velm4_inverse_seven_and_eight", "velm4", "velm4-inverse-seven-and-eight", "velm4-inverse-seven-and-eight",
     nullptr},
    {"velm4_one_vector", "velm4", "velm4-one-vector", "velm4-one-vector", nullptr},
    {"velm4_three_vectors_eight", "velm4", "velm4-three-vectors-eight", "velm4-three-vectors-eight", nullptr},
    {"velm4_vectors_asked_again", "velm4", "velm4-vectors-asked-again", "velm4-vectors-asked-again", nullptr},
    {"velm4_n_one", "velm4", "velm4-n-one", "velm4-n-one", nullptr},
    {"velm4_singular", "velm4", "velm4-singular", "velm4-singular", nullptr},
    {"velm4_letter_for_n", "velm4", "velm4-letter-for-n", "velm4-n-one", "119 in INPUT     Error number 2514", true},
    {"velm4_letter_for_m", "velm4", "velm4-letter-for-m", "velm4-letter-for-m", "124 in INPUT     Error number 2514",
     true},
    {"velm4_bad_coefficient", "velm4", "velm4-bad-coefficient", "velm4-bad-coefficient",
     "131 in INPUT     Error number 2519", true},
    {"velm4_bad_constant", "velm4", "velm4-bad-constant", "velm4-bad-constant", "136 in INPUT     Error number 2519",
     true},
    {"velm4_end_at_reply", "velm4", "velm4-end-at-reply", "velm4-end-at-reply", "72 in VELM4     Error number -1"},
};

class Transcript : public testing::TestWithParam<Case> {};

TEST_P(Transcript, MatchesTheExpectedFiles) {
  const Case& c = GetParam();
  std::string input = read_file(case_file(c.input) + ".in");
  ChildResult r = run(c.program, c.crlf ? with_crlf(input) : input);
  ASSERT_FALSE(r.timed_out);
  // mask_date puts the ten D's that opening and the expected files hold in place of the digits in
  // r.out itself. The comparisons below would otherwise depend on the day of the run, so it has to
  // come first.
  ASSERT_TRUE(mask_date(r.out)) << "CR LF and ten date digits first: " << visible(r.out.substr(0, 20));
  EXPECT_EQ(visible(r.out), visible(read_file(case_file(c.out) + ".out")));
  EXPECT_TRUE(r.out.starts_with(opening)) << visible(r.out.substr(0, 100));
  EXPECT_TRUE(r.out.ends_with("\r\n")) << "the last console line is ended";
  if (c.failure == nullptr) {
    EXPECT_EQ(visible(r.err), visible(stop_line(c.program)));
    EXPECT_EQ(r.exit_code, 1);
    return;
  }
  EXPECT_EQ(visible(r.err), visible(read_file(case_file(c.input) + ".err")));
  EXPECT_TRUE(r.err.starts_with("\r\nError at line " + std::string(c.failure) + "\r\n      ")) << visible(r.err);
  const std::string called = "\r\nCalled at " + upper(c.program) + "    + 0x00010\r\n";
  // Two checks with one flag: if called is true, the line must be the last of the report; if it is
  // false, the words must not occur in it at all. The first check alone would accept a call line
  // in the middle of a report that should have none.
  EXPECT_EQ(r.err.ends_with(called), c.called) << visible(r.err);
  EXPECT_EQ(r.err.find("Called at") != std::string::npos, c.called) << visible(r.err);
  EXPECT_EQ(r.exit_code, 255);
}

// The name becomes part of the test's name, where GoogleTest wants letters, digits and underscores
// and no duplicates. That is why name has underscores where the file names have hyphens.
INSTANTIATE_TEST_SUITE_P(Sessions, Transcript, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// Whole sessions whose bytes follow from the records of the dialogue alone,
// so that no expected file stands between them and the program.
TEST(Spelled, Velm3SessionOfTwoEquations) {
  // N is 2, then come the coefficients and the constant of each row: x + y = 3 and x - y = 1,
  // which gives x = 2 and y = 1. The final n declines another evaluation.
  ChildResult r = run("velm3", "2\n1\n1\n3\n1\n-1\n1\nn\n");
  ASSERT_TRUE(mask_date(r.out));
  // The coefficient prompts start with CR and no LF. Piped answers leave no trace in the output,
  // so the prompts follow each other directly.
  const std::string equation_prompts = "\r\n\r   1: \r   2: \r  C: ";
  EXPECT_EQ(visible(r.out),
            visible(opening + "\r\n EQUATION   1" + equation_prompts + "\r\n EQUATION   2" + equation_prompts +
                    "\r\n 1.0000E+00  1.0000E+00  3.0000E+00"
                    "\r\n 1.0000E+00 -1.0000E+00  1.0000E+00"
                    "\r\n    SOLUTION"
                    "\r\n 2.0000E+00  1.0000E+00"
                    "\r\n EVALUATE MORE?  <ENTER Y OR N >   "
                    "\r\n"));
  EXPECT_EQ(visible(r.err), visible("\r\nExecution terminated : END VELM3 PROGRAM\r\n"));
  EXPECT_EQ(r.exit_code, 1);
}

TEST(Spelled, Velm4InverseThenOneVector) {
  // First N = 2 with 0 constant vectors: ((2, 1), (1, 1)) has determinant 1 and the inverse ((1,
  // -1), (-1, 2)), and no constant is asked for. After y, N = 2 with one vector: 2x + y = 2 and x
  // + y = 1, so x = 1 and y = 0, which is printed as 0.0000E-01.
  ChildResult r = run("velm4", "2\n0\n2\n1\n1\n1\ny\n2\n1\n2\n1\n2\n1\n1\n1\nn\n");
  ASSERT_TRUE(mask_date(r.out));
  const std::string vectors = "\r\nHOW MAY CONSTANT VECTORS?  ";
  const std::string coefficients = "\r\n\r   1: \r   2: ";
  EXPECT_EQ(visible(r.out),
            visible(opening + vectors + "\r\n EQUATION   1" + coefficients + "\r\n EQUATION   2" + coefficients +
                    "\r\n\r\n   MATRIX INVERSE "
                    "\r\n 1.0000E+00 -1.0000E+00"
                    "\r\n-1.0000E+00  2.0000E+00"
                    "\r\n EVALUATE MORE?  <ENTER Y OR N >   "
                    "\r\nHOW MANY EQUATIONS?  " +
                    vectors + "\r\n EQUATION   1" + coefficients + "\r  C: " + "\r\n EQUATION   2" + coefficients +
                    "\r  C: " +
                    "\r\n 2.0000E+00  1.0000E+00  2.0000E+00"
                    "\r\n 1.0000E+00  1.0000E+00  1.0000E+00"
                    "\r\n\r\n   SOLUTION "
                    "\r\n 1.0000E+00"
                    "\r\n 0.0000E-01"
                    "\r\n EVALUATE MORE?  <ENTER Y OR N >   "
                    "\r\n"));
  EXPECT_EQ(visible(r.err), visible("\r\nExecution terminated : END VELM4 PROGRAM\r\n"));
  EXPECT_EQ(r.exit_code, 1);
}

// A run reads its answers line by line and leaves the rest of standard input
// to whoever reads it next, as in `{ velm3; cat; } < answers.txt`.
struct Leftover {
  const char* name;
  const char* program;
  const char* input;
  const char* unread;
};

void PrintTo(const Leftover& l, std::ostream* os) { *os << l.name; }

// N = 1 stops the first run, so the lines behind it must stay. A failing answer is used up with
// its whole line: x goes, rest stays. VELM4 stops at N = 0 before it asks for the number of
// vectors, so the 2 stays too.
const Leftover leftovers[] = {
    {"stop_at_n", "velm3", "1\nnext\nlines\n", "next\nlines\n"},
    {"stop_at_reply", "velm3", "2\n1\n0\n1\n0\n1\n1\nn\nrest\n", "rest\n"},
    {"crlf_lines", "velm3", "1\r\nrest\r\n", "rest\r\n"},
    {"failure_takes_its_line", "velm3", "x\nrest\n", "rest\n"},
    {"velm4_stop_at_n", "velm4", "0\n2\n0\n", "2\n0\n"},
};

class Consumption : public testing::TestWithParam<Leftover> {};

TEST_P(Consumption, LeavesTheUnreadLinesInAFile) {
  const Leftover& l = GetParam();
  ChildResult r = run(l.program, l.input, InputKind::file);
  EXPECT_EQ(visible(r.unread_input), visible(l.unread));
}

TEST_P(Consumption, LeavesTheUnreadLinesInAPipe) {
  const Leftover& l = GetParam();
  ChildResult alone = run(l.program, l.input, InputKind::file);
  // A pipe cannot be rewound, so cat gets the lines only if the program has not read past the end
  // of its last answer. shell_line puts a blank before its first word, which sh needs after the
  // brace. The exit code is not compared, because the script ends with that of cat.
  const std::string script = std::string("{") + shell_line(program_command(l.program)) + "; cat; }";
  ChildResult r = run_child({"/bin/sh", "-c", script}, answers(l.input));
  ASSERT_TRUE(mask_date(alone.out));
  ASSERT_TRUE(mask_date(r.out));
  EXPECT_EQ(visible(r.out), visible(alone.out + l.unread));
  EXPECT_EQ(visible(r.err), visible(alone.err));
}

INSTANTIATE_TEST_SUITE_P(Input, Consumption, testing::ValuesIn(leftovers),
                         [](const testing::TestParamInfo<Leftover>& info) { return std::string(info.param.name); });

}  // namespace
