// SPDX-License-Identifier: MIT
// The ends of a run in-process on the scripted platform: the failure report
// and its call chain, the message catalogue's search and its failures, the
// stop, the break key and what the start of the layer sets up.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "records/base/errors.h"
#include "records/platform.h"
#include "records/run/report.h"
#include "records/tests/scripted_run.h"

namespace records::testing {
namespace {

using velm::test::ScriptedCatalogue;
using velm::test::visible;
using velm::test::WriteStep;

// The base constructor puts the project's catalogue where VELM_MESSAGES points, so these reports
// carry a message line. Each test builds a fresh fixture, so scripted stream answers and byte
// counts do not carry over to the next.
class FailureReport : public ScriptedRun {};

void INNER() {
  Routine self{"INNER"};
  float x = 1.0f;
  begin_write({321, 6, "(I3)"});
  transfer_real(x);
  end_statement();
}

// The offset given to call comes back in the report line for MIDDLE, so the two literals must
// agree.
void MIDDLE() {
  Routine self{"MIDDLE"};
  self.call(0x0ABCD, INNER);
}

// Builds the chain PROBE, MIDDLE, INNER. The report names the innermost routine in its first line
// and then lists the callers from nearest to outermost, each with the offset it passed to call.
TEST_F(FailureReport, NamesEveryRoutineOnTheChain) {
  EXPECT_EQ(run([](Routine& self) { self.call(0x00123, MIDDLE); }), 255);
  EXPECT_EQ(visible(err()), visible("\r\nError at line 321 in INNER     Error number 2525\r\n"
                                    "      " +
                                    message(2525) +
                                    "\r\n"
                                    "Called at MIDDLE   + 0x0ABCD\r\n"
                                    "Called at PROBE    + 0x00123\r\n"));
  // The failing record itself is not sent. This one line end closes the console line that the
  // write statement opened.
  EXPECT_EQ(visible(out()), "\\r\\n\n");
  EXPECT_EQ(current_routine(), nullptr) << "the chain unwinds with the run";
}

TEST_F(FailureReport, EndOfInputBeforeAnyOutput) {
  std::int32_t n = 0;
  EXPECT_EQ(run([&](Routine&) {
              // No input bytes are scripted, so the read meets the end of input, and n has no
              // value to receive.
              begin_read({88, default_unit, "(I2)"});
              transfer_integer(n);
            }),
            255);
  EXPECT_EQ(visible(err()), visible(report(88, error::end_of_file)));
  // Both sides of the check above take their text from the catalogue, so that check would pass
  // with different wording; this one pins the words.
  EXPECT_EQ(message(error::end_of_file), "End of input, or standard input could not be read");
  EXPECT_EQ(out(), "") << "no console line was opened";
}

TEST_F(FailureReport, NoFloatingPointUnitIsReportedForTheMainRoutine) {
  system.floating_point_unit = false;
  // PROBE is registered before start_records runs, which is why the report can name it. The run
  // ends within start_records, so the body must not be entered, and with no statement begun the
  // report has no line number.
  EXPECT_EQ(run([](Routine&) { ADD_FAILURE() << "the run went on"; }), 255);
  EXPECT_EQ(visible(err()), visible("\r\nError in PROBE     Error number 4001\r\n      " + message(4001) + "\r\n"));
  EXPECT_FALSE(system.floating_point_control_set);
}

// A failure while the report itself is written is ignored: the report goes
// on, and the run ends as it would.
TEST_F(FailureReport, RefusedStandardErrorIsIgnored) {
  // Each write to standard error is refused from the first one on, not just a single write.
  system.error.plan = velm::test::from_call(1, WriteStep::refused(EPIPE));
  EXPECT_EQ(run([](Routine&) { INNER(); }), 255);
  EXPECT_EQ(err(), "");
  // More than three calls shows that the report still tries its later pieces after the first
  // refusal.
  EXPECT_GT(system.error.call_count, 3u);
}

// Standard error that is not ready is waited for, as standard output is.
TEST_F(FailureReport, NotReadyStandardErrorIsWaitedFor) {
  // Only the first call answers not ready, so a single wait is enough and the report then comes
  // out whole.
  system.error.plan = velm::test::nth_call(1, WriteStep::not_ready());
  // A zero repeat count fails inside begin_write, before an item is offered, so the body needs no
  // transfer.
  EXPECT_EQ(run([](Routine&) { begin_write({77, 6, "(0I3)"}); }), 255);
  EXPECT_EQ(visible(err()), visible(report(77, error::zero_repeat)));
  EXPECT_EQ(system.error.waits, 1u);
}

// message() already fails the test for a number with no line. The check for emptiness also catches
// a line that has the number but no text after it.
TEST(MessageCatalogue, HoldsEveryErrorNumber) {
  std::vector<int> numbers(std::begin(error::statement_errors), std::end(error::statement_errors));
  // The number for the missing floating-point unit is raised at the start rather than by a
  // statement, so it is added to the list by hand.
  numbers.push_back(error::no_fpu);
  for (int number : numbers) EXPECT_FALSE(message(number).empty()) << number;
}

// --- Where the report looks for its messages ---------------------------------

constexpr const char* from_environment = "/env/messages.txt";
// This is executable_dir, as the search test sets it, followed directly by the file name.
constexpr const char* beside = "/opt/velm/bin/velm-messages.txt";
// The ".." stays in the path: the test compares the opened paths as strings, so a normalised path
// would not match.
constexpr const char* installed = "/opt/velm/bin/../share/velm/velm-messages.txt";

ScriptedCatalogue catalogue(ScriptedCatalogue::Kind kind, std::string bytes = "") { return {kind, std::move(bytes)}; }
ScriptedCatalogue file(std::string bytes) { return {ScriptedCatalogue::Kind::file, std::move(bytes)}; }

// One search: the catalogues that exist and what must come of them. A path missing from places
// does not open and the search moves on, while a path that opens ends the search even if its
// catalogue turns out to be unusable.
struct SearchCase {
  const char* name;
  std::optional<std::string> variable;  // VELM_MESSAGES
  std::vector<std::pair<const char*, ScriptedCatalogue>> places;
  std::vector<const char*> opened;  // the paths tried, in order
  std::string message;              // empty: no message line; "252": the catalogue failure
};

// Placed behind an unusable catalogue, this one does hold 2533. A search that wrongly went on
// would find the text and end with 255 instead of 252.
const std::string known = "# test\n2532 other\n2533 the zero repeat\n";

// A catalogue of `size` bytes whose last line, ended by its last byte, holds
// the message.
std::string ending_at(std::uint64_t size) {
  // The 2 stands for the "#" and the first line end. For size 100 the last line takes 17 bytes, so
  // 81 dots are written and 1 + 81 + 1 + 17 = 100. A size below 19 would wrap the unsigned
  // subtraction.
  const std::string last = "2533 At the end.\n";
  return "#" + std::string(size - last.size() - 2, '.') + "\n" + last;
}

// The near misses in lacks_the_number must not match: the number inside a comment, as the start of
// 25330, after a minus sign, and alone without text. The last case shows what a match tolerates: a
// leading blank, several blanks before the text, and a carriage return with no newline at the end.
// The two size cases differ by one byte, which puts the end of the message on or just past the
// limit.
const SearchCase search_cases[] = {
    {"variable_first",
     from_environment,
     {{from_environment, file("2533 named\n")}, {beside, file("2533 beside\n")}},
     {from_environment},
     "named"},
    {"variable_absent_then_beside",
     from_environment,
     {{beside, file("2533 beside\n")}},
     {from_environment, beside},
     "beside"},
    {"empty_variable_is_unset", "", {{beside, file("2533 beside\n")}}, {beside}, "beside"},
    {"installed_last", std::nullopt, {{installed, file("2533 installed\n")}}, {beside, installed}, "installed"},
    {"none_opens", from_environment, {}, {from_environment, beside, installed}, ""},
    {"not_regular",
     from_environment,
     {{from_environment, catalogue(ScriptedCatalogue::Kind::not_regular)}, {beside, file(known)}},
     {from_environment},
     "252"},
    {"too_large",
     from_environment,
     {{from_environment, catalogue(ScriptedCatalogue::Kind::too_large)}, {beside, file(known)}},
     {from_environment},
     "252"},
    {"unreadable",
     std::nullopt,
     {{beside, catalogue(ScriptedCatalogue::Kind::unreadable)}, {installed, file(known)}},
     {beside},
     "252"},
    {"endless", std::nullopt, {{beside, catalogue(ScriptedCatalogue::Kind::endless, "2532 other\n")}}, {beside}, "252"},
    {"lacks_the_number",
     std::nullopt,
     {{beside, file("# no 2533 here\n2532 other\n25330 longer number\n-2533 negative\n2533\n")},
      {installed, file(known)}},
     {beside},
     "252"},
    {"read_up_to_the_size_limit",
     std::nullopt,
     {{beside, file(ending_at(platform::catalogue_size_limit))}},
     {beside},
     "At the end."},
    {"not_read_beyond_the_size_limit",
     std::nullopt,
     {{beside, file(ending_at(platform::catalogue_size_limit + 1))}},
     {beside},
     "252"},
    {"unended_last_line",
     std::nullopt,
     {{beside, file("2532 other\n 2533   Zero repeat.\r")}},
     {beside},
     "Zero repeat."},
};

// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const SearchCase& c, std::ostream* os) { *os << c.name; }

// ScriptedRun already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class CatalogueSearch : public ScriptedRun, public ::testing::WithParamInterface<SearchCase> {};

TEST_P(CatalogueSearch, FirstPlaceThatOpensDecides) {
  const SearchCase& c = GetParam();
  // Removes what the fixture's constructor set up, so that only the places of this case can open.
  system.catalogues.clear();
  system.environment_variables.clear();
  // An absent variable and an empty one are separate cases, so the empty string is still stored.
  if (c.variable) system.environment_variables["VELM_MESSAGES"] = *c.variable;
  system.executable_dir = "/opt/velm/bin/";
  for (const auto& [path, entry] : c.places) system.catalogues[path] = entry;

  const std::optional<int> end = run([](Routine&) { begin_write({77, 6, "(0I3)"}); });
  const std::string head = "\r\nError at line 77 in PROBE     Error number 2533";
  // The first report line is already out when the catalogue fails, so that failure adds its own
  // line and changes the exit code from 255 to 252.
  if (c.message == "252") {
    EXPECT_EQ(end, 252);
    EXPECT_EQ(visible(err()), visible(head + "\r\nError in reading error messages file\r\n"));
  } else {
    EXPECT_EQ(end, 255);
    // When no catalogue opens, the report is just its first line and the run still ends with 255.
    EXPECT_EQ(visible(err()), visible(head + (c.message.empty() ? "" : "\r\n      " + c.message) + "\r\n"));
  }
  EXPECT_EQ(visible(out()), "\\r\\n\n") << "the open console line is ended";
  // Comparing the whole list also proves that no place is tried after the one that decides.
  EXPECT_EQ(system.catalogues_opened, std::vector<std::string>(c.opened.begin(), c.opened.end()));
  EXPECT_EQ(system.open_catalogues, 0);
}

INSTANTIATE_TEST_SUITE_P(Places, CatalogueSearch, ::testing::ValuesIn(search_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScriptedRun, CatalogueWithoutAnExecutableDirectory) {
  // With the variable gone and executable_dir left as the platform starts it, there is no path to
  // try. The report goes out without a message line.
  system.environment_variables.clear();
  EXPECT_EQ(run([](Routine&) { begin_write({77, 6, "(0I3)"}); }), 255);
  EXPECT_EQ(visible(err()), visible("\r\nError at line 77 in PROBE     Error number 2533\r\n"));
  EXPECT_TRUE(system.catalogues_opened.empty());
}

// --- The stop ----------------------------------------------------------------------

TEST_F(ScriptedRun, StopLineAndClosedConsoleLine) {
  for (const std::string_view text : {"END VELM5 PROGRAM", ""}) {
    SCOPED_TRACE(text);
    // The streams collect bytes across runs, so both are emptied before each text.
    system.output = {};
    system.error = {};
    EXPECT_EQ(run([&](Routine&) {
                begin_write({5, 6, "(' LINE')"});
                end_statement();
                stop_with_text(text);
              }),
              text.empty() ? 0 : 1);
    // The leading blank of the format is used up as carriage control. The final line end comes
    // from the stop, which closes the open console line.
    EXPECT_EQ(visible(out()), visible("\r\nLINE\r\n"));
    EXPECT_EQ(visible(err()), text.empty() ? "" : visible("\r\nExecution terminated : END VELM5 PROGRAM\r\n"));
  }
}

// --- Start and the break key -------------------------------------------------------

constexpr std::string_view break_text = "\r\nExecution terminated because of CTRL-BREAK\r\n";

// Leaves the cursor on the prompt's line, so whatever ends the run has a console line to close.
void prompt() {
  begin_write({6, 6, "(' ANSWER?  ')"});
  end_statement();
}

class BreakKey : public ScriptedRun {};

TEST_F(BreakKey, StartSetsUpTheRun) {
  EXPECT_EQ(run([](Routine&) {}), std::nullopt);
  EXPECT_TRUE(system.floating_point_control_set);
  EXPECT_TRUE(system.output_signals_ignored) << "a refused write must come back as a failed call";
  EXPECT_NE(system.break_handler, nullptr);
}

TEST_F(BreakKey, EndsTheRunAtAPrompt) {
  EXPECT_EQ(run([&](Routine&) {
              prompt();
              system.press_break();
            }),
            254);
  EXPECT_EQ(visible(out()), visible("\r\nANSWER?  \r\n"));
  EXPECT_EQ(visible(err()), visible(break_text));
}

// Standard output and standard error that take nothing: the break text and
// the line end are dropped, and the run still ends with 254. The timer that
// bounds the handler is armed before its first write, within the time the
// break key allows.
TEST_F(BreakKey, EndsTheRunWhateverTheStreamsDo) {
  bool timer_armed_first = false;
  EXPECT_EQ(run([&](Routine&) {
              prompt();
              // The plans are installed after the prompt, so the prompt's own bytes still go out.
              for (velm::test::ScriptedStream* s : {&system.output, &system.error}) {
                s->plan = [&](const velm::test::WriteOffer&) {
                  timer_armed_first = system.timer_handler != nullptr;
                  return WriteStep::not_ready();
                };
                // Makes the wait itself fail, so the handler gives up the write instead of waiting
                // for a stream that will not recover.
                s->ready_after_wait = false;
              }
              system.press_break();
            }),
            254);
  EXPECT_TRUE(timer_armed_first);
  EXPECT_GT(system.timer_ms, 0);
  EXPECT_LE(system.timer_ms, 1500);
  // The line end that normally closes the prompt is missing because the stream did not take it.
  EXPECT_EQ(visible(out()), visible("\r\nANSWER?  "));
  EXPECT_EQ(err(), "");
  // When a write blocks instead, the timer ends the run from its handler.
  EXPECT_EQ(velm::test::ScriptedPlatform::run([&] { system.expire_timer(); }), 254);
}

// A run that starts with the break key ignored (a background job) keeps it
// ignored: no handler, and the run goes on to its end.
TEST_F(BreakKey, InheritedIgnoreIsKept) {
  system.break_ignored = true;
  system.input.bytes = "y\n";
  char answer[1] = {};
  EXPECT_EQ(run([&](Routine&) {
              prompt();
              // A false return means that no handler took the key, and the body carries on with
              // the read.
              EXPECT_FALSE(system.press_break());
              begin_read({7, default_unit, "(A1)"});
              transfer_text(answer);
              end_statement();
              // Exit code 1 from a stop with text shows that the run got to its own end rather
              // than being cut short with 254.
              stop_with_text("END");
            }),
            1);
  EXPECT_EQ(answer[0], 'y');
  EXPECT_EQ(system.break_handler, nullptr);
}

}  // namespace
}  // namespace records::testing
