// SPDX-License-Identifier: MIT
// VELM5's plot file on the real system when the run around it goes wrong: a
// closed standard stream.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/faults/faults_support.h"

namespace {

using namespace velm::faults;
using velm::test::ChildOptions;
using velm::test::ChildResult;
using velm::test::OutputKind;
using velm::test::TemporaryDirectory;
using velm::test::visible;

constexpr int date_statement = 46;  // VELM5's first record

ChildResult velm5(std::vector<std::string> arguments, ChildOptions options) {
  std::vector<std::string> command = velm::test::program_command("velm5");
  command.insert(command.end(), arguments.begin(), arguments.end());
  return velm::test::run_child(command, options);
}

// A closed standard output stays closed: the plot file does not take its
// descriptor, and the run fails at its first record as it does without
// --plot, whether standard error is there to say so or not.
TEST(PlotFile, ClosedStandardStreamsStayClosed) {
  for (const bool error_closed : {false, true}) {
    SCOPED_TRACE(error_closed ? "standard error closed too" : "standard output closed");
    TemporaryDirectory folder;
    const std::string plot = folder.path() + "/p.svg";
    ChildOptions options = with_catalogue();
    options.output_kind = OutputKind::closed;
    options.error_closed = error_closed;
    const ChildResult r = velm5({"--plot", plot}, options);
    EXPECT_EQ(r.exit_code, 255);
    if (!error_closed) {
      EXPECT_EQ(visible(r.err), visible(failure_report(date_statement, "VELM5", 3032)));
    }
    EXPECT_EQ(std::filesystem::file_size(plot), 0u) << "none of the run's records in the plot file";
  }
}

}  // namespace
