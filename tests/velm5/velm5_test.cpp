// SPDX-License-Identifier: MIT
// VELM5 as a user runs it: no input, the whole report on standard output,
// the stop line on standard error, exit code 1.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/support/child_process.h"

namespace {

using namespace velm::test;

struct Build {
  const char* program;
  int nmax;
  int width;  // of every value field
};

const Build builds[] = {{"velm5", 32, 10}, {"velm5-24", 24, 9}};

void PrintTo(const Build& b, std::ostream* os) { *os << b.program; }

ChildResult run(const Build& b) {
  ChildOptions options;
  options.environment = {{"VELM_MESSAGES", std::string(MESSAGES_FILE)}};
  return run_child(program_command(b.program), options);
}

// Right-aligns each text in a field of the build's width.
std::string fields(const Build& b, std::initializer_list<const char*> values) {
  std::string record;
  for (const char* v : values) record += std::string(std::size_t(b.width) - std::strlen(v), ' ') + v;
  return record;
}

// A record as it reaches the console with a blank carriage control: CR LF,
// then the record without its first character.
std::string line(const std::string& record) { return "\r\n" + record.substr(1); }

class Velm5 : public testing::TestWithParam<Build> {};

TEST_P(Velm5, MatchesTheExpectedTranscript) {
  const Build& b = GetParam();
  ChildResult r = run(b);
  ASSERT_TRUE(mask_date(r.out)) << "the output begins with CR LF and ten date digits";
  const std::string expected = read_file(std::string(EXPECTED_DIR) + "/" + b.program + ".out");
  EXPECT_EQ(visible(r.out), visible(expected));
  EXPECT_EQ(visible(r.err), visible("\r\nExecution terminated : END VELM5 PROGRAM\r\n"));
  EXPECT_EQ(r.exit_code, 1);
}

// The bytes that are known without any expected file.
TEST_P(Velm5, BeginsWithDateHeadingAndOrderTwo) {
  const Build& b = GetParam();
  ChildResult r = run(b);
  ASSERT_TRUE(mask_date(r.out));
  const std::string start =
      "\r\nDDDDDDDDDD"
      "\f\r SOLUTION OF HILBERT MATRICES BY GAUSS-JORDAN ELIMINATION" +
      line(fields(b, {"1.00000", "0.50000", "1.50000"})) + line(fields(b, {"0.50000", "0.33333", "0.83333"})) + "\r\n" +
      "\r\n   SOLUTION FOR  2 EQUATIONS" + line(fields(b, {"1.00000", "1.00000"}));
  EXPECT_EQ(visible(r.out.substr(0, start.size())), visible(start));
  EXPECT_EQ(r.out.find("SOLUTION OF HILBERT", start.size()), std::string::npos) << "one heading only";
}

TEST_P(Velm5, PrintsTheRowsOfOrderFour) {
  const Build& b = GetParam();
  ChildResult r = run(b);
  const std::string rows = line(fields(b, {"1.00000", "0.50000", "0.33333", "0.25000", "2.08333"})) +
                           line(fields(b, {"0.50000", "0.33333", "0.25000", "0.20000", "1.28333"})) +
                           line(fields(b, {"0.33333", "0.25000", "0.20000", "0.16667", "0.95000"})) +
                           line(fields(b, {"0.25000", "0.20000", "0.16667", "0.14286", "0.75952"})) +
                           "\r\n\r\n   SOLUTION FOR  4 EQUATIONS";
  EXPECT_NE(r.out.find(rows), std::string::npos) << visible(r.out.substr(0, 600));
  // No system rows from order 5 on: between the titles of orders 4 and 5
  // stand only the solution record of 4, and the empty record of 5's title.
  const std::size_t four = r.out.find("SOLUTION FOR  4 EQUATIONS");
  const std::size_t five = r.out.find("SOLUTION FOR  5 EQUATIONS");
  ASSERT_NE(five, std::string::npos);
  int line_ends = 0;
  for (std::size_t p = r.out.find("\r\n", four); p < five; p = r.out.find("\r\n", p + 2)) ++line_ends;
  EXPECT_EQ(line_ends, 3);
}

// Counts the records of the solution block of one order.
int solution_records(const std::string& out, int order) {
  std::string title = "SOLUTION FOR" + std::string(order < 10 ? "  " : " ") + std::to_string(order) + " EQUATIONS";
  std::size_t at = out.find(title);
  if (at == std::string::npos) return -1;
  std::size_t end = out.find("\r\n\r\n", at);
  int records = 0;
  for (std::size_t p = out.find("\r\n", at); p < end; p = out.find("\r\n", p + 2)) ++records;
  return records;
}

TEST_P(Velm5, SolutionRecordsHoldEightValues) {
  const Build& b = GetParam();
  ChildResult r = run(b);
  EXPECT_EQ(solution_records(r.out, 8), 1);
  EXPECT_EQ(solution_records(r.out, 9), 2);
  EXPECT_EQ(solution_records(r.out, b.nmax), (b.nmax + 7) / 8);
  EXPECT_EQ(r.out.find("SOLUTION FOR " + std::to_string(b.nmax + 1)), std::string::npos);
}

TEST_P(Velm5, EndsWithTwoEmptyRecordsAndTheStop) {
  const Build& b = GetParam();
  ChildResult r = run(b);
  ASSERT_GE(r.out.size(), 6u);
  const std::string tail = r.out.substr(r.out.size() - 6);
  EXPECT_EQ(visible(tail), visible("\r\n\r\n\r\n"));
  EXPECT_NE(r.out[r.out.size() - 7], '\n') << "the last solution record has text before the closing records";
  EXPECT_EQ(r.err, "\r\nExecution terminated : END VELM5 PROGRAM\r\n");
  EXPECT_EQ(r.exit_code, 1);
}

INSTANTIATE_TEST_SUITE_P(Builds, Velm5, testing::ValuesIn(builds),
                         [](const auto& info) { return info.param.nmax == 32 ? "velm5" : "velm5_24"; });

}  // namespace
