// SPDX-License-Identifier: MIT
// VELM5's plot file on the real system when the run around it goes wrong: a
// closed standard stream, a FIFO that waits for its reader.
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

// The names in `folder`, to show that no temporary is left behind.
std::vector<std::string> names_in(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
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

// A FIFO is written as it is. Opening it waits for a reader; the break key
// there ends the run as it does anywhere else in it, with code 254.
TEST(PlotFile, FifoWrittenDirectlyAndTheBreakKeyWhileItWaits) {
  TemporaryDirectory folder;
  const std::string fifo = folder.path() + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

  ChildOptions waiting = with_catalogue();
  waiting.interrupt_after_ms = 300;
  waiting.timeout_ms = 10'000;
  const ChildResult broken = velm5({"--plot", fifo}, waiting);
  EXPECT_EQ(broken.signal, 0);
  EXPECT_EQ(broken.exit_code, 254);
  EXPECT_EQ(visible(broken.err), visible(break_message));
  EXPECT_EQ(broken.out, "");

  // With a reader there (the picture fits in the FIFO's buffer).
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  const ChildResult r = velm5({"--plot", fifo}, with_catalogue());
  EXPECT_EQ(r.exit_code, 1) << visible(r.err);
  std::string svg(1 << 16, '\0');
  const ssize_t n = read(reader, svg.data(), svg.size());
  close(reader);
  ASSERT_GT(n, 0);
  svg.resize(std::size_t(n));
  EXPECT_TRUE(svg.starts_with("<?xml")) << svg.substr(0, 40);
  EXPECT_TRUE(svg.ends_with("</svg>\n")) << "the whole picture";
  EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"fifo"});
}

}  // namespace
