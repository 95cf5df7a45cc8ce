// SPDX-License-Identifier: MIT
// The break key on the real programs: at every prompt of VELM3 and VELM4,
// with standard output or standard error blocked, and ignored when the run
// inherits it ignored.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "tests/faults/faults_support.h"

namespace {

using namespace velm::faults;
using velm::test::ChildOptions;
using velm::test::ChildResult;
using velm::test::visible;

class BreakKey : public testing::TestWithParam<std::size_t> {};

// With k lines typed, the program waits at the prompt of read k + 1; the
// break key then ends the run with the break message and code 254, and the
// screen shows what it showed at that prompt, with the line ended. The
// screen at the prompt is that of the same k lines followed by the end of
// input, less the line end that closes it.
TEST_P(BreakKey, AtEveryPrompt) {
  const Session& s = sessions()[GetParam()];
  for (std::size_t k = 0; k < s.answers.size(); ++k) {
    SCOPED_TRACE("after " + std::to_string(k) + " lines, at statement " + std::to_string(s.answers[k].statement));
    ChildOptions options = with_catalogue();
    options.input = typed(s, k);
    ChildResult at_end = velm::test::run_child(velm::test::program_command(s.program), options);
    ASSERT_EQ(at_end.exit_code, 255);
    ASSERT_TRUE(at_end.out.ends_with("\r\n"));

    options.interrupt_when_shown = at_end.out.size() - 2;
    options.timeout_ms = 30'000;
    ChildResult r = velm::test::run_child(velm::test::program_command(s.program), options);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(visible(r.err), visible(break_message));
    EXPECT_EQ(r.exit_code, 254);
    EXPECT_TRUE(velm::test::mask_date(r.out));
    EXPECT_TRUE(velm::test::mask_date(at_end.out));
    EXPECT_EQ(visible(r.out), visible(at_end.out));
    if (HasFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(Sessions, BreakKey, testing::Range(std::size_t(0), sessions().size()),
                         [](const testing::TestParamInfo<std::size_t>& info) {
                           return std::string(sessions()[info.param].program);
                         });

// A full pipe that nobody reads as standard output (the run blocks on its
// first record), as standard error (the break text blocks), or both: the run
// still ends with 254 well within 1.5 s of the break key.
TEST(BreakKeyWithBlockedStreams, EndsTheRunInTime) {
  const struct {
    const char* name;
    bool output, error;
  } cases[] = {{"output", true, false}, {"error", false, true}, {"both", true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " blocked");
    ChildOptions options = with_catalogue();
    if (c.output) options.output_kind = velm::test::OutputKind::stalled;
    options.error_stalled = c.error;
    options.interrupt_after_ms = 500;  // the program is at its prompt, or blocked on its first record
    options.timeout_ms = 10'000;
    ChildResult r = velm::test::run_child(velm::test::program_command("velm3"), options);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_code, 254);
    EXPECT_GE(r.ms_from_interrupt_to_end, 0);
    EXPECT_LT(r.ms_from_interrupt_to_end, 1500);
    if (!c.error) {
      EXPECT_EQ(visible(r.err), visible(break_message));
    }
    if (!c.output) {
      EXPECT_TRUE(r.out.ends_with("HOW MANY EQUATIONS?  ")) << visible(r.out);
    }
  }
}

// The break handler is there before the command line is read: --help that
// blocks on a full pipe ends with 254 like any run, not by the signal.
TEST(BreakKeyWithBlockedStreams, WhileHelpWaitsForItsReader) {
  for (const char* program : {"velm3", "velm4", "velm5"}) {
    SCOPED_TRACE(program);
    ChildOptions options = with_catalogue();
    options.output_kind = velm::test::OutputKind::stalled;
    options.interrupt_after_ms = 300;
    options.timeout_ms = 10'000;
    std::vector<std::string> command = velm::test::program_command(program);
    command.push_back("--help");
    ChildResult r = velm::test::run_child(command, options);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.exit_code, 254);
    EXPECT_EQ(visible(r.err), visible(break_message));
  }
}

// Started with SIGINT ignored (a background job), the run keeps it ignored
// and waits on at its prompt, until the test gives up on it.
TEST(BreakKeyIgnored, InheritedIgnoreIsKept) {
  ChildOptions options = with_catalogue();
  options.break_ignored = true;
  options.interrupt_after_ms = 200;
  options.timeout_ms = 1'200;
  ChildResult r = velm::test::run_child(velm::test::program_command("velm3"), options);
  EXPECT_TRUE(r.interrupted);
  EXPECT_TRUE(r.timed_out);
  EXPECT_EQ(r.signal, SIGKILL);
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(r.out.ends_with("HOW MANY EQUATIONS?  ")) << visible(r.out);
}

}  // namespace
