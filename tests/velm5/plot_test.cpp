// SPDX-License-Identifier: MIT
// VELM5's plot file through a scripted platform: every answer that creating,
// writing and closing it can get.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "accuracy/plot.h"
#include "programs/velm5/configuration.h"
#include "tests/support/scripted_platform.h"

SETTINGS settings{6, NMAX_ROWS};

namespace {

using velm::test::ScriptedPlatform;
using velm::test::WriteStep;

const velm::command_line::Program velm5{"velm5", true, "", ""};

struct Figures {
  accuracy::OrderFigures by_order[NMAX_ROWS + 1];
  Figures() {
    for (std::int32_t n = 2; n <= NMAX_ROWS; ++n)
      by_order[n] = {n, true, 1e9, 1e10 * n, 2e9, 1e8, 3e-8, 300.0, 0.9, 0.8, 40.0, 0};
  }
  std::string svg() const { return accuracy::plot_svg({by_order + 2, std::size_t(NMAX_ROWS - 1)}); }
};

TEST(PlotFile, InterruptedAndShortWritesAreCompleted) {
  ScriptedPlatform system;
  system.file_plan = [](const velm::test::WriteOffer& o) {
    return o.call == 1 ? WriteStep::interrupted() : WriteStep::at_most(o.call * 100);
  };
  Figures f;
  const int handle = OPEN_PLOT(velm5, "p.svg");
  EXPECT_EQ(ScriptedPlatform::run([&] { PLOT(f.by_order, velm5, "p.svg", handle); }), std::nullopt);
  ASSERT_EQ(system.files.size(), 1u);
  EXPECT_EQ(system.files[0].path, "p.svg");
  EXPECT_EQ(system.files[0].bytes, f.svg());
  EXPECT_FALSE(system.files[0].open);
  EXPECT_EQ(system.error.bytes, "");
}

TEST(PlotFile, FailuresEndTheRun) {
  struct Case {
    const char* name;
    velm::test::WritePlan plan;
    int close_error;
    const char* reason;
  };
  const Case cases[] = {
      {"refused after a short write",
       [](const velm::test::WriteOffer& o) { return o.call == 1 ? WriteStep::at_most(100) : WriteStep::refused(EIO); },
       0, "Input/output error"},
      {"nothing taken", velm::test::from_call(1, WriteStep::at_most(0)), 0, "nothing was written"},
      {"close", {}, EDQUOT, "Disk quota exceeded"},
  };
  for (const Case& c : cases) {
    ScriptedPlatform system;
    system.file_plan = c.plan ? c.plan : velm::test::from_call(1, WriteStep::at_most(4096));
    system.close_error = c.close_error;
    Figures f;
    const int handle = OPEN_PLOT(velm5, "p.svg");
    EXPECT_EQ(ScriptedPlatform::run([&] { PLOT(f.by_order, velm5, "p.svg", handle); }), 255) << c.name;
    EXPECT_EQ(system.error.bytes, "\r\nvelm5: cannot write the plot file 'p.svg': " + std::string(c.reason) + "\r\n");
    EXPECT_FALSE(system.files.at(0).open) << "closed after a failure too";
  }
}

TEST(PlotFile, ThatCannotBeCreatedEndsWithCodeTwo) {
  ScriptedPlatform system;
  system.create_error = EACCES;
  EXPECT_EQ(ScriptedPlatform::run([&] { OPEN_PLOT(velm5, "/root/p.svg"); }), 2);
  EXPECT_EQ(system.error.bytes, "velm5: cannot create the plot file '/root/p.svg': Permission denied\n");
  EXPECT_EQ(system.output.bytes, "");
}

}  // namespace
