// SPDX-License-Identifier: MIT
// Standard output as the system can refuse it to the real programs: a full
// device, a pipe whose reader has gone, a file-size limit; and a
// non-blocking pipe that only asks the program to wait.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/faults/faults_support.h"

namespace {

using namespace velm::faults;
using velm::test::ChildOptions;
using velm::test::ChildResult;
using velm::test::OutputKind;
using velm::test::visible;

// --- A full device and a reader that has gone --------------------------------

struct Program {
  const char* name;
  std::string_view main_routine;
  int date_statement;  // the first record of every program
};

const Program programs[] = {
    {"velm5", "VELM5", 46}, {"velm5-24", "VELM5", 45}, {"velm3", "VELM3", 45}, {"velm4", "VELM4", 46}};

TEST(RefusedOutput, FullDeviceAndGoneReaderEndTheRunAtTheFirstRecord) {
  for (const Program& p : programs) {
    for (OutputKind kind : {OutputKind::file, OutputKind::reader_gone}) {
      SCOPED_TRACE(std::string(p.name) + (kind == OutputKind::file ? " on /dev/full" : " on a pipe without reader"));
      ChildOptions options = with_catalogue();
      options.output_kind = kind;
      options.output_path = "/dev/full";
      options.input = "2\r\n";
      ChildResult r = velm::test::run_child(velm::test::program_command(p.name), options);
      EXPECT_EQ(visible(r.err), visible(failure_report(p.date_statement, p.main_routine, 3032)));
      EXPECT_EQ(r.exit_code, 255);
      EXPECT_EQ(r.signal, 0) << "a gone reader must not end the run through SIGPIPE";
    }
  }
}

// --- A non-blocking pipe and a file-size limit ----------------------------------

// A non-blocking pipe whose reader is behind: "not now" is waited for, and
// the whole report arrives.
TEST(RefusedOutput, NonBlockingPipeWithASlowReaderLosesNothing) {
  ChildOptions normal = with_catalogue();
  ChildResult expected = velm::test::run_child(velm::test::program_command("velm5"), normal);
  ASSERT_GT(expected.out.size(), 4096u) << "more than the pipe holds";

  ChildOptions options = with_catalogue();
  options.output_pipe_size = 4096;
  options.output_nonblocking = true;
  options.read_delay_ms = 300;
  ChildResult r = velm::test::run_child(velm::test::program_command("velm5"), options);
  EXPECT_EQ(visible(r.err), visible(stop_line("END VELM5 PROGRAM")));
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_TRUE(velm::test::mask_date(r.out));
  EXPECT_TRUE(velm::test::mask_date(expected.out));
  EXPECT_EQ(r.out, expected.out);
}

// A file-size limit refuses the write that would pass it (EFBIG), instead of
// ending the process by a signal: the report follows the records written.
TEST(RefusedOutput, FileSizeLimitEndsWithTheReport) {
  constexpr long limit = 1024;
  ChildOptions options = with_catalogue();
  options.output_kind = OutputKind::file;
  options.file_size_limit = limit;
  ChildResult r = velm::test::run_child(velm::test::program_command("velm5"), options);
  EXPECT_EQ(r.signal, 0) << "ended by SIGXFSZ";
  EXPECT_EQ(r.exit_code, 255);
  EXPECT_EQ(r.out.size(), std::size_t(limit));
  EXPECT_TRUE(r.err.starts_with("\r\nError at line ")) << visible(r.err);
  EXPECT_TRUE(r.err.find("Error number 3032") != std::string::npos ||
              r.err.find("Error number 3033") != std::string::npos)
      << visible(r.err);
}

}  // namespace
