// SPDX-License-Identifier: MIT
// VELM5's plot routine through a scripted platform: the picture of the
// figures reaches the file whole, however the system takes the writes.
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

// The name given here is the one that opens the error message expected below.
const velm::command_line::Program velm5{"velm5", true, "", ""};

// Entries are indexed by order, so 0 and 1 are left unfilled and the picture takes NMAX_ROWS - 1
// entries starting at 2. With 32 rows that is 31 entries, orders 2 to 32.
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
  // The first call transfers nothing; the second takes at most 200 bytes, the third 300, and so
  // on. The uneven pieces match the picture only if each write resumes where the last one stopped.
  system.file_plan = [](const velm::test::WriteOffer& o) {
    return o.call == 1 ? WriteStep::interrupted() : WriteStep::at_most(o.call * 100);
  };
  Figures f;
  velm::OutputFile file(velm5, "plot", "p.svg");
  EXPECT_EQ(ScriptedPlatform::run([&] { PLOT(f.by_order, file); }), std::nullopt);
  ASSERT_EQ(system.files.size(), 1u);
  EXPECT_EQ(system.files["p.svg"].bytes, f.svg());
  EXPECT_EQ(system.open_files, 0);
  EXPECT_EQ(system.error.bytes, "");
}

TEST(PlotFile, RefusedWriteEndsTheRunWithTheFileNamed) {
  ScriptedPlatform system;
  // The error comes after 100 bytes were accepted, so a partly written file has to be cleaned up
  // as well.
  system.file_plan = [](const velm::test::WriteOffer& o) {
    return o.call == 1 ? WriteStep::at_most(100) : WriteStep::refused(EIO);
  };
  Figures f;
  velm::OutputFile file(velm5, "plot", "p.svg");
  // 255 is the exit code of the ended run, where the completed plot above gives nullopt.
  EXPECT_EQ(ScriptedPlatform::run([&] { PLOT(f.by_order, file); }), 255);
  EXPECT_EQ(system.error.bytes, "\r\nvelm5: cannot write the plot file 'p.svg': Input/output error\r\n");
  EXPECT_TRUE(system.files.empty()) << "the temporary is removed";
}

}  // namespace
