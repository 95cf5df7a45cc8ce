// The break key at every prompt of VELM3 and VELM4.
#include <gtest/gtest.h>

#include <string>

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

    ChildResult r = break_at_prompt(velm::test::program_command(s.program), options.input, at_end.out.size() - 2);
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

}  // namespace
