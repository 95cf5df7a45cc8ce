// SPDX-License-Identifier: MIT
// The end of input at every read statement of VELM3 and VELM4: a session
// cut after each of its lines, through a pipe and from a file.
#include <gtest/gtest.h>

#include <string>

#include "tests/faults/faults_support.h"

namespace {

using namespace velm::faults;
using velm::test::ChildOptions;
using velm::test::ChildResult;
using velm::test::InputKind;
using velm::test::visible;

// How the input stops after the lines typed so far.
struct Ending {
  const char* name;
  const char* tail;  // what follows the typed lines
  int error;
};

const Ending endings[] = {
    {"exhausted", "", -1},       // nothing more
    {"ctrl-z", "\x1a\r\n", -1},  // the end-of-file mark first on the line
    {"cut line", "7", 3023},     // a line without its line end
};

struct Case {
  const Session* session;
  const Ending* ending;
  InputKind input;
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.session->program << ", " << c.ending->name << ", " << (c.input == InputKind::pipe ? "pipe" : "file");
}

class InputEnds : public testing::TestWithParam<Case> {};

// Cut after k lines, the run ends at read statement k + 1 with the report of
// that statement and routine; the whole session ends with the stop.
TEST_P(InputEnds, AtEveryReadStatement) {
  const Case& c = GetParam();
  const Session& s = *c.session;
  for (std::size_t k = 0; k < s.answers.size(); ++k) {
    SCOPED_TRACE("after " + std::to_string(k) + " lines, at statement " + std::to_string(s.answers[k].statement));
    ChildOptions options = with_catalogue();
    options.input = typed(s, k) + c.ending->tail;
    options.input_kind = c.input;
    ChildResult r = velm::test::run_child(velm::test::program_command(s.program), options);
    EXPECT_EQ(visible(r.err), visible(report_at(s, k, c.ending->error)));
    EXPECT_EQ(r.exit_code, 255);
    EXPECT_TRUE(r.out.ends_with("\r\n")) << "the open console line is ended";
    if (HasFailure()) return;
  }
  ChildOptions options = with_catalogue();
  options.input = typed(s, s.answers.size()) + c.ending->tail;
  options.input_kind = c.input;
  ChildResult r = velm::test::run_child(velm::test::program_command(s.program), options);
  EXPECT_EQ(visible(r.err), visible(stop_line(s.stop_text)));
  EXPECT_EQ(r.exit_code, 1);
  // From a file, what the program did not read is left for the next reader.
  if (c.input == InputKind::file) {
    EXPECT_EQ(visible(r.unread_input), visible(c.ending->tail));
  }
}

// Standard input that cannot be read is reported as -1, like its end: a
// directory (EISDIR), and a terminal that hangs up in the middle of a line
// (EIO on the read that follows, not a line cut short, 3023).
TEST(InputUnreadable, IsMinusOneAtTheStartAndInTheMiddleOfALine) {
  ChildOptions directory = with_catalogue();
  directory.input_kind = InputKind::path;
  directory.input_path.assign(1, '/');
  ChildOptions terminal = with_catalogue();
  terminal.input_kind = InputKind::terminal_hung_up;
  terminal.input.assign(1, '1');
  for (const Session& s : sessions()) {
    for (const ChildOptions* options : {&directory, &terminal}) {
      SCOPED_TRACE(std::string(s.program) + (options == &terminal ? " on a terminal" : " on a directory"));
      ChildResult r = velm::test::run_child(velm::test::program_command(s.program), *options);
      EXPECT_EQ(visible(r.err), visible(report_at(s, 0, -1)));
      EXPECT_EQ(r.exit_code, 255);
    }
  }
}

// A full line and a CR, and nothing after it: the CR is the 1025th character.
TEST(InputLongLine, CarriageReturnAtTheEndIsThe1025thCharacter) {
  const Session& s = sessions()[0];
  for (const std::string& tail : {std::string(1024, ' ') + "\r", std::string(1023, ' ') + "\r\r"}) {
    for (InputKind kind : {InputKind::pipe, InputKind::file}) {
      ChildOptions options = with_catalogue();
      options.input = tail;
      options.input_kind = kind;
      ChildResult r = velm::test::run_child(velm::test::program_command(s.program), options);
      EXPECT_EQ(visible(r.err), visible(report_at(s, 0, 3024)));
      EXPECT_EQ(r.exit_code, 255);
    }
  }
}

std::vector<Case> all_cases() {
  std::vector<Case> cases;
  for (const Session& s : sessions())
    for (const Ending& e : endings)
      for (InputKind kind : {InputKind::pipe, InputKind::file}) cases.push_back({&s, &e, kind});
  return cases;
}

std::string case_name(const testing::TestParamInfo<Case>& info) {
  std::string name = std::string(info.param.session->program) + "_" + info.param.ending->name + "_" +
                     (info.param.input == InputKind::pipe ? "pipe" : "file");
  for (char& ch : name)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Sessions, InputEnds, testing::ValuesIn(all_cases()), case_name);

}  // namespace
