// The record layer as a program meets it: the bytes each statement sends to
// standard output, the failure report, the stop and the break key.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/child_process.h"

namespace {

using velm::test::ChildOptions;
using velm::test::ChildResult;
using velm::test::run_child;
using velm::test::visible;

// Declared ahead of its definition so that with_catalogue can call it. The default for input
// stands only here, because C++ lets a default argument be given once in a scope.
ChildOptions catalogue_at(std::string path, std::string input = {});
ChildOptions with_catalogue() { return catalogue_at(MESSAGES_FILE); }

// The child learns where the message catalogue is from VELM_MESSAGES. run_child sets it after the
// fork, so the test's own environment stays as it was.
ChildOptions catalogue_at(std::string path, std::string input) {
  ChildOptions options;
  options.input = std::move(input);
  options.environment = {{"VELM_MESSAGES", std::move(path)}};
  return options;
}

// The first argument is the probe's mode, such as write or read, and the rest follow in the order
// that mode expects. executable_command may put emulator words before the program, so the
// arguments are appended at the end and not at a fixed index.
ChildResult probe(std::vector<std::string> args, const ChildOptions& options = with_catalogue()) {
  std::vector<std::string> argv = velm::test::executable_command(RECORD_PROBE);
  argv.insert(argv.end(), args.begin(), args.end());
  return run_child(argv, options);
}

// The first string is the format, or - for a list-directed statement. The others are items tagged
// i:, r: or t:, which the probe transfers one by one in this order.
struct WriteCase {
  const char* name;
  std::vector<std::string> format_and_items;
  // In a formatted record the first character is carriage control and is not printed: 1 gives
  // \f\r, + gives \r alone, 0 gives \r\n twice, and the other characters tried here give \r\n. A
  // digit of a number counts too: 1234.5 under F10.5 fills its ten columns as 1234.50000, so the 1
  // starts a new page and 234.50000 is what remains.
  std::string out;
};

// One write statement each, compared byte for byte with what reaches the console.
const WriteCase write_cases[] = {
    // The formats the programs write with.
    {"page_heading", {"('1 SOLUTION OF HILBERT MATRICES BY',' GAUSS-JORDAN ELIMINATION')"},
     "\f\r SOLUTION OF HILBERT MATRICES BY GAUSS-JORDAN ELIMINATION"},
    {"interactive_heading", {"('1 SIMULTANEOUS SOLUTION BY GAUSS-JORDAN ELIMINATION')"},
     "\f\r SIMULTANEOUS SOLUTION BY GAUSS-JORDAN ELIMINATION"},
    {"two_empty_records", {"(/)"}, "\r\n\r\n"},
    {"order_line", {"(/'    SOLUTION FOR',I3,' EQUATIONS')", "i:2"}, "\r\n\r\n   SOLUTION FOR  2 EQUATIONS"},
    {"order_line_32", {"(/'    SOLUTION FOR',I3,' EQUATIONS')", "i:32"}, "\r\n\r\n   SOLUTION FOR 32 EQUATIONS"},
    {"singular", {"(' ERROR -- MATRIX IS SINGULAR')"}, "\r\nERROR -- MATRIX IS SINGULAR"},
    {"evaluate_more", {"('  EVALUATE MORE?  <ENTER Y OR N >   ')"}, "\r\n EVALUATE MORE?  <ENTER Y OR N >   "},
    {"how_many", {"(' HOW MANY EQUATIONS?  ')"}, "\r\nHOW MANY EQUATIONS?  "},
    {"how_may_vectors", {"(' HOW MAY CONSTANT VECTORS?  ')"}, "\r\nHOW MAY CONSTANT VECTORS?  "},
    {"equation_then_empty_record", {"('  EQUATION ',I3/)", "i:1"}, "\r\n EQUATION   1\r\n"},
    {"coefficient_prompt", {"('+',I4,': ')", "i:3"}, "\r   3: "},
    {"constant_prompt", {"('+  C: ')"}, "\r  C: "},
    {"solution_title", {"(/'    SOLUTION ')"}, "\r\n\r\n   SOLUTION "},
    {"inverse_title", {"(/'    MATRIX INVERSE ')"}, "\r\n\r\n   MATRIX INVERSE "},
    {"list_directed_date", {"-", "t:8712211405"}, "\r\n8712211405"},
    {"list_directed_solution", {"-", "t:    SOLUTION"}, "\r\n    SOLUTION"},
    // Real fields and the record they make.
    {"three_values_one_record", {"(8F10.5)", "r:1", "r:0.5", "r:1.5"}, "\r\n  1.00000   0.50000   1.50000"},
    {"eight_values_no_empty_record", {"(8F10.5)", "r:1", "r:2", "r:3", "r:4", "r:5", "r:6", "r:7", "r:8"},
     "\r\n  1.00000   2.00000   3.00000   4.00000   5.00000   6.00000   7.00000   8.00000"},
    {"nine_values_two_records", {"(8F10.5)", "r:1", "r:2", "r:3", "r:4", "r:5", "r:6", "r:7", "r:8", "r:9"},
     "\r\n  1.00000   2.00000   3.00000   4.00000   5.00000   6.00000   7.00000   8.00000\r\n  9.00000"},
    {"first_digit_one_is_new_page", {"(8F10.5)", "r:1234.5", "r:1"}, "\f\r234.50000   1.00000"},
    {"first_field_asterisks", {"(8F10.5)", "r:12345.6", "r:1"}, "\r\n*********   1.00000"},
    {"scale_factor_for_e", {"(1P6E12.4)", "r:1", "r:-0.5", "r:123.456", "r:0"},
     "\r\n 1.0000E+00 -5.0000E-01  1.2346E+02  0.0000E-01"},
    {"scale_factor_survives_reversion", {"(1P2E12.4)", "r:1", "r:2", "r:3"},
     "\r\n 1.0000E+00  2.0000E+00\r\n 3.0000E+00"},
    {"list_directed_integer_and_real", {"-", "i:-42", "r:1.5"}, "\r\n-42   1.5000000E+00"},
    // Carriage control.
    {"control_zero", {"('0TWICE')"}, "\r\n\r\nTWICE"},
    {"control_other", {"('XYZ')"}, "\r\nYZ"},
    {"empty_format", {"()"}, "\r\n"},
    // Integer fields.
    {"integer_fits", {"(' ',I3)", "i:5"}, "\r\n  5"},
    {"integer_negative_fills", {"(' ',I3)", "i:-12"}, "\r\n-12"},
    {"integer_too_wide", {"(' ',I3)", "i:1000"}, "\r\n***"},
    {"integer_sign_too_wide", {"(' ',I3)", "i:-100"}, "\r\n***"},
    {"integer_zero", {"(' ',I3)", "i:0"}, "\r\n  0"},
    {"integer_most_negative", {"(' ',I11,I10)", "i:-2147483648", "i:-2147483648"}, "\r\n-2147483648**********"},
    // Repeat counts, reversion, the end of a statement.
    {"repeat_and_reversion", {"(3I4)", "i:1", "i:2", "i:3", "i:4", "i:5", "i:6", "i:7"},
     "\r\n  1   2   3\r\n  4   5   6\r\n  7"},
    {"exact_fill_no_extra_record", {"(2I4)", "i:1", "i:2"}, "\r\n  1   2"},
    {"literals_after_last_item", {"(' ',I2,' END')", "i:5"}, "\r\n 5 END"},
    {"stops_at_next_descriptor", {"(' ',I2,' A',I2,' B')", "i:5"}, "\r\n 5 A"},
    {"reversion_keeps_scale_and_restarts", {"(' X',I2)", "i:1", "i:2"}, "\r\nX 1\r\nX 2"},
    // Notation: blanks, case, commas, doubled apostrophes.
    {"blanks_case_commas", {"( ' ', i 3 , 2i2 )", "i:1", "i:2", "i:3"}, "\r\n  1 2 3"},
    {"no_commas", {"(' '2I2'|'/' 'I1)", "i:1", "i:2", "i:3"}, "\r\n 1 2|\r\n3"},
    {"doubled_apostrophe", {"(' IT''S')"}, "\r\nIT'S"},
    // Character items under A.
    {"text_own_width", {"(A)", "t:abc"}, "\r\nbc"},
    {"text_right_aligned", {"(' ',A5)", "t:abc"}, "\r\n  abc"},
    {"text_cut", {"(' ',A2)", "t:abc"}, "\r\nab"},
    {"text_to_the_last_column", {"(A1024)", "t:x"}, std::string("\r\n") + std::string(1022, ' ') + "x"},
};

// googletest finds this overload by the argument's type and shows the case name in its messages;
// without it the struct would be dumped as raw bytes.
void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

class WriteStatement : public testing::TestWithParam<WriteCase> {};

// Both sides go through visible, so a mismatch shows control bytes as readable escapes. The checks
// on standard error and the exit code make sure that the right bytes did not come with a failure
// report.
TEST_P(WriteStatement, SendsExactBytes) {
  const WriteCase& c = GetParam();
  std::vector<std::string> args = {"write"};
  args.insert(args.end(), c.format_and_items.begin(), c.format_and_items.end());
  ChildResult r = probe(args);
  EXPECT_EQ(visible(r.out), visible(c.out));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.exit_code, 0);
}

// The case name becomes part of the test's name, so names in the table must be unique and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Formats, WriteStatement, testing::ValuesIn(write_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A statement that must end the program. error is the number expected in the report's heading; the
// exit code is 255 in each case and therefore not part of the table.
struct FailureCase {
  const char* name;
  std::vector<std::string> format_and_items;
  int error;
  std::string out;  // what reached standard output before and after the report
};

// The last \r\n of out ends the console line, so it appears even where the format itself is
// refused. The record being built when the error comes is not sent: in literal_beyond_record,
// A1024 takes 1024 columns, Z would be column 1025, and none of them reaches the output.
const FailureCase failure_cases[] = {
    {"no_parenthesis", {"I3", "i:1"}, 2516, "\r\n"},
    {"unterminated_format", {"(I3", "i:1"}, 2516, "\r\n"},
    {"unterminated_literal", {"(' ABC)"}, 2516, "\r\n"},
    {"unknown_descriptor", {"(Q3)"}, 2516, "\r\n"},
    {"width_missing", {"(F.5)", "r:1"}, 2516, "\r\n"},
    {"decimals_missing", {"(F10)", "r:1"}, 2516, "\r\n"},
    {"nested_group", {"(2(I3))", "i:1"}, 2516, "\r\n"},
    {"text_after_format", {"(I3) X", "i:1"}, 2516, "\r\n"},
    {"integer_under_f", {"(F10.5)", "i:3"}, 2527, "\r\n"},
    {"real_under_i", {"(I3)", "r:1"}, 2525, "\r\n"},
    {"integer_under_a", {"(A3)", "i:3"}, 2525, "\r\n"},
    {"text_under_e", {"(E12.4)", "t:abc"}, 2527, "\r\n"},
    {"field_beyond_record", {"(' ',A1024)", "t:x"}, 2532, "\r\n"},
    {"literal_beyond_record", {"(A1024,'Z')", "t:x"}, 2532, "\r\n"},
    {"zero_repeat", {"(0I3)", "i:1"}, 2533, "\r\n"},
    // The slash has sent its empty record before reversion finds no descriptor.
    {"reversion_without_descriptor", {"(/)", "i:1"}, 2548, "\r\n\r\n"},
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class WriteFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(WriteFailure, EndsWithTheReport) {
  const FailureCase& c = GetParam();
  std::vector<std::string> args = {"write"};
  args.insert(args.end(), c.format_and_items.begin(), c.format_and_items.end());
  // Without a catalogue file the report is its heading alone, so these cases check the number and
  // do not depend on the wording of the messages. The 77 expected below is the line number that
  // the probe passes to begin_write.
  ChildResult r = probe(args, catalogue_at("/nonexistent/messages"));
  EXPECT_EQ(visible(r.err), visible("\r\nError at line 77 in PROBE     Error number " + std::to_string(c.error) + "\r\n"));
  EXPECT_EQ(visible(r.out), visible(c.out));
  EXPECT_EQ(r.exit_code, 255);
}

INSTANTIATE_TEST_SUITE_P(Errors, WriteFailure, testing::ValuesIn(failure_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// INNER fails by giving a real to I3. The call lines then run outwards: MIDDLE with the offset it
// gave when calling INNER, then PROBE with the one it gave for MIDDLE. Names are padded to nine
// columns before the plus sign, and offsets have five hexadecimal digits.
TEST(FailureReport, NamesEveryRoutineOnTheChain) {
  ChildResult r = probe({"chain"});
  EXPECT_EQ(visible(r.err), visible("\r\nError at line 321 in INNER     Error number 2525\r\n"
                                    "      An I or A descriptor was given an item of the wrong kind.\r\n"
                                    "Called at MIDDLE   + 0x0ABCD\r\n"
                                    "Called at PROBE    + 0x00123\r\n"));
  // This is the form visible gives to a single \r\n: each newline is shown as an escape and
  // followed by a real line break.
  EXPECT_EQ(visible(r.out), "\\r\\n\n");
  EXPECT_EQ(r.exit_code, 255);
}

// The main routine has no caller, so the report stops after the explanation, without a line
// starting with Called at.
TEST(FailureReport, MainRoutineFailureHasNoCallLine) {
  ChildResult r = probe({"write", "(I3)", "t:abc"});
  EXPECT_EQ(visible(r.err), visible("\r\nError at line 77 in PROBE     Error number 2525\r\n"
                                    "      An I or A descriptor was given an item of the wrong kind.\r\n"));
  EXPECT_EQ(r.exit_code, 255);
}

// The input is empty, so the first read meets the end of the file. Error -1 still takes its text
// from the catalogue and still exits with 255.
TEST(FailureReport, EndOfInputBeforeAnyOutput) {
  ChildResult r = probe({"read", "(I2)", "i"});
  EXPECT_EQ(visible(r.err), visible("\r\nError at line 88 in PROBE     Error number -1\r\n"
                                    "      End of file on standard input: the input ended before the program "
                                    "had read all its answers.\r\n"));
  EXPECT_EQ(r.out, "") << "no console line was opened";
  EXPECT_EQ(r.exit_code, 255);
}

TEST(FailureReport, ReadStatementErrors) {
  struct Case {
    std::vector<std::string> args;
    int error;
  } cases[] = {
      {{"read", "(' ',I2)", "i"}, 2500},
      {{"read", "-", "i"}, 2516},
      {{"read", "(I2)", "r"}, 2525},
      {{"read", "(F10.0)", "i"}, 2527},
  };
  for (const Case& c : cases) {
    ChildResult r = probe(c.args, catalogue_at("/nonexistent", "12\n"));
    EXPECT_EQ(visible(r.err), visible("\r\nError at line 88 in PROBE     Error number " + std::to_string(c.error) + "\r\n"))
        << c.args[1];
    EXPECT_EQ(r.exit_code, 255);
  }
}

// Creates a named file that the child can open by its path. The caller must remove it, as nothing
// here does so later.
std::string temporary_file(const std::string& content) {
  char name[] = "/tmp/velm-catalogue-XXXXXX";
  int fd = mkstemp(name);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(write(fd, content.data(), content.size()), ssize_t(content.size()));
  close(fd);
  return name;
}

TEST(MessageCatalogue, ThreePaths) {
  const std::string head = "\r\nError at line 77 in PROBE     Error number 2533\r\n";
  // Near misses for 2533: inside a comment line, as the start of 25330, and after a minus sign. A
  // lookup that compared only a prefix or searched the whole line would wrongly accept one of
  // them.
  const std::string lacking = temporary_file("# no 2533 here\n2532 other\n25330 longer number\n-2533 negative\n");
  // The wanted line has a blank before the number, several after it, a trailing \r and no final
  // newline. The report must still print the text alone, behind its own six blanks.
  const std::string last_line_unended = temporary_file("2532 other\n 2533   Zero repeat.\r");
  // A path that does not exist costs only the explanation, and the exit code stays 255. A
  // directory in place of the file, or a catalogue without the number, adds the reading error and
  // changes the exit code to 252.
  struct Case {
    const char* name;
    std::string path;
    std::string err;
    int exit_code;
  } cases[] = {
      {"missing", "/nonexistent/velm-messages.txt", head, 255},
      {"unreadable", "/tmp", head + "Error in reading error messages file\r\n", 252},
      {"lacks_the_number", lacking, head + "Error in reading error messages file\r\n", 252},
      {"found_on_unended_line", last_line_unended, head + "      Zero repeat.\r\n", 255},
  };
  for (const Case& c : cases) {
    ChildResult r = probe({"write", "(0I3)"}, catalogue_at(c.path));
    EXPECT_EQ(visible(r.err), visible(c.err)) << c.name;
    EXPECT_EQ(visible(r.out), "\\r\\n\n") << c.name << ": the open console line is ended";
    EXPECT_EQ(r.exit_code, c.exit_code) << c.name;
  }
  // The checks above are EXPECT, which lets the test go on after a mismatch, so both files are
  // removed even when a case fails.
  std::remove(lacking.c_str());
  std::remove(last_line_unended.c_str());
}

TEST(MessageCatalogue, HoldsEveryErrorNumber) {
  const std::string catalogue = velm::test::read_file(MESSAGES_FILE);
  for (int number : {-1, 2500, 2514, 2516, 2519, 2525, 2527, 2530, 2531, 2532, 2533, 2548, 3023, 3024, 3032, 3033,
                     4001}) {
    // The newline before and the blank after pin the whole number to the start of a line, so 25330
    // cannot pass for 2533. An entry on the very first line of the catalogue would not be found,
    // having no newline before it.
    std::string line_start = "\n";
    line_start += std::to_string(number);
    line_start += ' ';
    EXPECT_NE(catalogue.find(line_start), std::string::npos) << number;
  }
}

// The stop ends the open console line on standard output, and its text goes to standard error with
// exit code 1.
TEST(Stop, StopLineAndClosedConsoleLine) {
  ChildResult r = probe({"stop", "END VELM5 PROGRAM"});
  EXPECT_EQ(visible(r.out), visible("\r\nLINE\r\n"));
  EXPECT_EQ(visible(r.err), visible("\r\nExecution terminated : END VELM5 PROGRAM\r\n"));
  EXPECT_EQ(r.exit_code, 1);

  // An empty text is a quiet stop: the console line is still ended, but nothing is reported and
  // the exit code is 0.
  ChildResult empty = probe({"stop", ""});
  EXPECT_EQ(visible(empty.out), visible("\r\nLINE\r\n"));
  EXPECT_EQ(empty.err, "");
  EXPECT_EQ(empty.exit_code, 0);
}

TEST(BreakKey, EndsTheRunAtAPrompt) {
  ChildOptions options = with_catalogue();
  // The delay lets the child start, print its prompt and wait in the read. Setting it also makes
  // run_child keep the input open; otherwise the read would meet the end of the input before the
  // break.
  options.interrupt_after_ms = 300;
  ChildResult r = probe({"prompt"}, options);
  EXPECT_EQ(visible(r.out), visible("\r\nANSWER?  \r\n"));
  EXPECT_EQ(visible(r.err), visible("\r\nExecution terminated because of CTRL-BREAK\r\n"));
  EXPECT_EQ(r.exit_code, 254);
}

// A write to /dev/full fails for lack of space, and a write to a pipe without a reader fails with
// a broken pipe; both must give the same report. run_child restores the default action of SIGPIPE
// in the child, so exit code 255 also shows that the signal did not kill the program. output_path
// matters only for the file kind.
TEST(RefusedOutput, FullDeviceAndGoneReader) {
  for (auto kind : {velm::test::OutputKind::file, velm::test::OutputKind::reader_gone}) {
    ChildOptions options = with_catalogue();
    options.output_kind = kind;
    options.output_path = "/dev/full";
    ChildResult r = probe({"write", "(' HELLO')"}, options);
    EXPECT_EQ(visible(r.err), visible("\r\nError at line 77 in PROBE     Error number 3032\r\n"
                                      "      Standard output refused the line-control bytes of a record.\r\n"));
    EXPECT_EQ(r.exit_code, 255);
  }
}

}  // namespace
