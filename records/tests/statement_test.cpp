// SPDX-License-Identifier: MIT
// Write and read statements run in-process on the scripted platform: the
// bytes each statement sends, the failures and their reports, and what the
// layer does with each answer a write call can get.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "records/base/errors.h"
#include "records/tests/scripted_run.h"

namespace records::testing {
namespace {

using velm::test::WriteStep;

// Items as text: i:INT, r:REAL or t:TEXT.
void transfer_items(const std::vector<std::string>& items) {
  // Each item needs its two-character prefix, since substr(2) throws on a shorter string. Anything
  // not marked i: or r: is sent as text.
  for (const std::string& item : items) {
    const std::string value = item.substr(2);
    if (item.starts_with("i:")) {
      // Base 0 lets a case give the integer in decimal, hexadecimal or octal.
      std::int32_t v = std::int32_t(std::strtol(value.c_str(), nullptr, 0));
      transfer_integer(v);
    } else if (item.starts_with("r:")) {
      float v = std::strtof(value.c_str(), nullptr);
      transfer_real(v);
    } else {
      // transfer_text takes a span of writable characters, because reads use it too, so the
      // constant item is copied into a buffer of its own.
      std::vector<char> text(value.begin(), value.end());
      transfer_text(std::span<char>(text));
    }
  }
}

// One write statement, number 77: the format ("-": list-directed), then items.
void write_statement(const std::vector<std::string>& format_and_items) {
  // at() throws on an empty list, so a case must give at least the format.
  const std::string& f = format_and_items.at(0);
  // The format is passed as a view into the caller's vector, which stays alive until end_statement
  // has run.
  begin_write({77, 6, f == "-" ? std::nullopt : std::optional<std::string_view>(f)});
  transfer_items({format_and_items.begin() + 1, format_and_items.end()});
  end_statement();
}

// One statement and the exact bytes it must send. For the least obvious results, trace the record
// before its first character is removed. 1234.5 under F10.5 fills all ten columns as 1234.50000,
// so its leading 1 is taken as control and the console gets a new page followed by 234.50000.
// Under A1024 the text x makes 1023 blanks and an x, and one blank goes to control, leaving 1022.
struct WriteCase {
  const char* name;
  std::vector<std::string> format_and_items;
  // The first character of a formatted record chooses the line control and is not printed: blank
  // gives CR LF, 0 gives CR LF twice, 1 gives form feed and CR, and + gives CR alone. Another
  // character acts as a blank does and is dropped too, so 'XYZ' prints YZ. List-directed records
  // keep their first character.
  std::string out;
};

// One write statement each, compared byte for byte with what reaches the console.
const WriteCase write_cases[] = {
    // The formats the programs write with.
    {"page_heading",
     {"('1 SOLUTION OF HILBERT MATRICES BY',' GAUSS-JORDAN ELIMINATION')"},
     "\f\r SOLUTION OF HILBERT MATRICES BY GAUSS-JORDAN ELIMINATION"},
    {"interactive_heading",
     {"('1 SIMULTANEOUS SOLUTION BY GAUSS-JORDAN ELIMINATION')"},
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
    {"eight_values_no_empty_record",
     {"(8F10.5)", "r:1", "r:2", "r:3", "r:4", "r:5", "r:6", "r:7", "r:8"},
     "\r\n  1.00000   2.00000   3.00000   4.00000   5.00000   6.00000   7.00000   8.00000"},
    {"nine_values_two_records",
     {"(8F10.5)", "r:1", "r:2", "r:3", "r:4", "r:5", "r:6", "r:7", "r:8", "r:9"},
     "\r\n  1.00000   2.00000   3.00000   4.00000   5.00000   6.00000   7.00000   8.00000\r\n  9.00000"},
    {"first_digit_one_is_new_page", {"(8F10.5)", "r:1234.5", "r:1"}, "\f\r234.50000   1.00000"},
    {"first_field_asterisks", {"(8F10.5)", "r:12345.6", "r:1"}, "\r\n*********   1.00000"},
    {"scale_factor_for_e",
     {"(1P6E12.4)", "r:1", "r:-0.5", "r:123.456", "r:0"},
     "\r\n 1.0000E+00 -5.0000E-01  1.2346E+02  0.0000E-01"},
    {"scale_factor_survives_reversion",
     {"(1P2E12.4)", "r:1", "r:2", "r:3"},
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
    {"repeat_and_reversion",
     {"(3I4)", "i:1", "i:2", "i:3", "i:4", "i:5", "i:6", "i:7"},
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

// Lets GoogleTest show the case by name in failure output instead of dumping the struct's bytes.
void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

// Takes the parameter interface alone, because ScriptedRun already supplies the Test base.
class WriteStatement : public ScriptedRun, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(WriteStatement, SendsExactBytes) {
  const WriteCase& c = GetParam();
  // The body returns without a stop, so nothing closes the console line and the expected bytes end
  // where the last record ends.
  EXPECT_EQ(run([&](Routine&) { write_statement(c.format_and_items); }), std::nullopt);
  // visible() turns control characters into readable escapes, so a mismatch in CR, LF or form feed
  // can be seen in the failure output.
  EXPECT_EQ(velm::test::visible(out()), velm::test::visible(c.out));
  EXPECT_EQ(err(), "");
}

// The case name becomes part of the test name, so names must be unique in the table and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Formats, WriteStatement, ::testing::ValuesIn(write_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// One statement that must end the run, with the number to be reported and the bytes left on
// standard output.
struct FailureCase {
  const char* name;
  std::vector<std::string> format_and_items;
  int error;
  // The record being built when the failure occurs is not sent. A single CR LF is therefore the
  // end of the open console line, written as the run closes.
  std::string out;  // what reached standard output before and after the report
};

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

class WriteFailure : public ScriptedRun, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(WriteFailure, EndsWithTheReport) {
  const FailureCase& c = GetParam();
  // write_statement does not return here; the failure leaves through the run with 255, whether it
  // arises in begin_write, a transfer or end_statement.
  EXPECT_EQ(run([&](Routine&) { write_statement(c.format_and_items); }), 255);
  EXPECT_EQ(velm::test::visible(err()), velm::test::visible(report(77, c.error)));
  EXPECT_EQ(velm::test::visible(out()), velm::test::visible(c.out));
}

INSTANTIATE_TEST_SUITE_P(Errors, WriteFailure, ::testing::ValuesIn(failure_cases),
                         [](const auto& info) { return std::string(info.param.name); });

class ReadStatement : public ScriptedRun {};

TEST_F(ReadStatement, FailuresOfTheStatementItself) {
  // Each row fails because of the statement, not the data: a literal in a read format, a
  // list-directed read, and an item whose type does not suit the descriptor.
  const struct {
    const char* format;
    char item;
    int error;
  } cases[] = {{"(' ',I2)", 'i', 2500}, {"-", 'i', 2516}, {"(I2)", 'r', 2525}, {"(F10.0)", 'i', 2527}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    system.input = {};
    // The line is a valid number for both I2 and F10.0, so bad input cannot be the cause of the
    // failure.
    system.input.bytes = "12\n";
    // Each pass compares the whole of standard error, so the report of the previous pass must go
    // first.
    system.error.bytes.clear();
    std::int32_t i = 5;
    float r = 5;
    EXPECT_EQ(
        run([&](Routine&) {
          // Only the first character is tested: "-" means no format, which makes the read
          // list-directed.
          begin_read({88, default_unit, c.format[0] == '-' ? std::nullopt : std::optional<std::string_view>(c.format)});
          if (c.item == 'i') transfer_integer(i);
          else transfer_real(r);
          end_statement();
        }),
        255);
    EXPECT_EQ(velm::test::visible(err()), velm::test::visible(report(88, c.error)));
    // Both variables keep their starting 5. Had the 12 been stored before the failure, it would
    // show here.
    EXPECT_EQ(i, 5);
    EXPECT_EQ(r, 5);
  }
}

TEST_F(ReadStatement, StoresTheFieldsOfOneLineEach) {
  // Three lines for three statements, and each read takes a whole line. The second ends in CR LF,
  // and the CR must not spoil the number. In the third, A1 covers only the first column.
  system.input.bytes = "12\n-2.5e1\r\n Y\n";
  std::int32_t n = 0;
  float x = 0;
  char answer[1] = {'?'};
  EXPECT_EQ(run([&](Routine&) {
              begin_read({1, default_unit, "(I2)"});
              transfer_integer(n);
              end_statement();
              begin_read({2, default_unit, "(F10.0)"});
              transfer_real(x);
              end_statement();
              begin_read({3, default_unit, "(A1)"});
              transfer_text(answer);
              end_statement();
            }),
            std::nullopt);
  EXPECT_EQ(n, 12);
  // The field has its own decimal point and exponent, so -2.5e1 is read as -25, which a float
  // holds exactly.
  EXPECT_EQ(x, -25.0f);
  // The first column of " Y" is a blank, so the blank replaces the '?' and the Y is left unread.
  EXPECT_EQ(answer[0], ' ');
  EXPECT_EQ(err(), "");
}

// --- What a write call can answer ------------------------------------------------

// A record of text after its line control, and the two-byte empty record.
void two_records() {
  begin_write({1, 6, "(' HELLO')"});
  end_statement();
  // An empty format still makes a record: it sends its line control and no text.
  begin_write({2, 6, "()"});
  end_statement();
}
// Bytes 0 and 1 are the first record's line control, 2 to 6 are HELLO, and 7 and 8 are the second
// record's control. RefusedAtEveryByte counts on these positions, so a change of text here means
// changing its 7, 9 and 2.
constexpr std::string_view two_records_out = "\r\nHELLO\r\n";

class SendingRecords : public ScriptedRun {};

// Interrupted, not ready (and ready after a wait), or taking one byte at a
// time: the layer goes on until every byte is out, and the run is the same.
TEST_F(SendingRecords, InterruptedShortAndNotReadyWritesAreCompleted) {
  // at_most(0) sits beside the recoverable answers but is not one of them; the loop treats it
  // separately.
  const struct {
    const char* name;
    WriteStep step;
  } steps[] = {{"interrupted", WriteStep::interrupted()},
               {"not ready", WriteStep::not_ready()},
               {"one byte", WriteStep::at_most(1)},
               {"nothing taken", WriteStep::at_most(0)}};
  for (const auto& s : steps) {
    // Places the answer on the first and then on the second write call, so that a later write is
    // tried as well as the very first.
    for (std::size_t call = 1; call <= 2; ++call) {
      SCOPED_TRACE(std::string(s.name) + " at call " + std::to_string(call));
      // Clears the bytes, the wait count and the old plan together, so each combination starts
      // from an unused stream.
      system.output = {};
      // The one-byte answer holds from the chosen call onwards, which forces many short writes.
      // The other answers are given once and later calls succeed.
      system.output.plan = s.step.kind == WriteStep::Kind::take && s.step.most == 1
                               ? velm::test::from_call(call, s.step)
                               : velm::test::nth_call(call, s.step);
      const std::optional<int> end = run([](Routine&) { two_records(); });
      if (s.step.kind == WriteStep::Kind::take && s.step.most == 0) {
        // A stream that takes nothing of a write refuses it.
        EXPECT_EQ(end, 255);
        // The run was refused, so the checks for a completed run below do not apply.
        continue;
      }
      EXPECT_EQ(end, std::nullopt);
      EXPECT_EQ(velm::test::visible(out()), velm::test::visible(two_records_out));
      // Only a stream that is not ready is waited for; interrupted and short writes are simply
      // tried again.
      EXPECT_EQ(system.output.waits, s.step.kind == WriteStep::Kind::not_ready ? 1u : 0u);
    }
  }
}

// A refusal ends the run with 3032 while the line control is not all out,
// 3033 once it is; the report follows the bytes that went out.
TEST_F(SendingRecords, RefusedAtEveryByte) {
  // The count stops at 8 because the two records are nine bytes long, and accepting all nine would
  // leave nothing to refuse.
  for (std::size_t taken = 0; taken < two_records_out.size(); ++taken) {
    SCOPED_TRACE("refused after " + std::to_string(taken) + " bytes");
    system.output = {};
    // Each pass writes a report of its own, so standard error is emptied along with the output.
    system.error = {};
    // Takes bytes until the stream holds exactly the wanted count and refuses from then on. If a
    // write offers more than what is left, only the remainder is taken and the next call is
    // refused.
    system.output.plan = [taken](const velm::test::WriteOffer& w) {
      return w.taken < taken ? WriteStep::at_most(taken - w.taken) : WriteStep::refused(EFBIG);
    };
    EXPECT_EQ(run([](Routine&) { two_records(); }), 255);
    // The first record is 2 + 5 = 7 bytes, so from 7 taken bytes on the refusal falls on statement
    // 2.
    const bool second = taken >= 7;
    // The position just after the line control of the record being refused: 2 for the first
    // record, 7 + 2 = 9 for the second.
    const std::size_t control_end = second ? 9 : 2;
    // With 1 byte taken, 1 < 2, so the control was refused. With 2 taken, the control is out and
    // the text was refused. With 7 or 8 taken, the limit is 9 and it is the control again, this
    // time of statement 2.
    const int error = taken < control_end ? error::control_refused : error::text_refused;
    EXPECT_EQ(velm::test::visible(err()), velm::test::visible(report(second ? 2 : 1, error)));
    // The open console line is ended after the report, when the stream takes it.
    EXPECT_EQ(velm::test::visible(out()), velm::test::visible(two_records_out.substr(0, taken)));
  }
}

// A stream that is not ready and whose wait fails refuses the record.
TEST_F(SendingRecords, NotReadyAndTheWaitFailing) {
  system.output.plan = velm::test::nth_call(1, WriteStep::not_ready());
  // Without this the wait would succeed and the write would be tried again, as in the completed
  // runs above.
  system.output.ready_after_wait = false;
  EXPECT_EQ(run([](Routine&) { two_records(); }), 255);
  EXPECT_EQ(velm::test::visible(err()), velm::test::visible(report(1, error::control_refused)));
  // A failed wait is final for the record: it is neither repeated nor followed by a second wait.
  EXPECT_EQ(system.output.waits, 1u);
}

}  // namespace
}  // namespace records::testing
