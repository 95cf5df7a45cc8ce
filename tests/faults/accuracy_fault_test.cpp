// VELM5's accuracy table is written through the record layer like every
// other record: a refused write ends the run with the report that names its
// statement and ACCURACY, called from the main routine.
#include <gtest/gtest.h>

#include "tests/faults/faults_support.h"
#include "tests/faults/write_fault.h"

namespace {

using namespace velm::faults;

constexpr std::uint32_t accuracy_site = 0x00104;  // VELM5 -> ACCURACY

velm::test::ChildResult refused_from(std::vector<std::string> arguments, long call) {
  std::vector<std::string> command = velm::test::program_command("velm5");
  command.insert(command.end(), arguments.begin(), arguments.end());
  return run_with_write_fault(command, {WriteFaultMode::refuse, call, false});
}

TEST(AccuracyTable, RefusedWriteNamesItsStatement) {
  if (!write_faults_available()) GTEST_SKIP() << "this build cannot trace its programs";
  // The writes of the classic output: the last call that still fails the
  // run, found by bisection (a refusal past them only hits the stop's line
  // end, which the stop ignores).
  long low = 1, high = 4096;
  while (low < high) {
    const long middle = (low + high + 1) / 2;
    if (refused_from({}, middle).exit_code == 255) low = middle; else high = middle - 1;
  }
  const long classic = low;
  ASSERT_EQ(refused_from({}, classic + 1).exit_code, 1);

  // The table's heading is two records, then one record per order.
  const struct {
    long call;
    int statement;
  } cases[] = {{classic + 1, 900}, {classic + 2, 900}, {classic + 3, 901}, {classic + 33, 901}};
  for (const auto& c : cases) {
    const velm::test::ChildResult r = refused_from({"--accuracy"}, c.call);
    EXPECT_EQ(r.exit_code, 255) << c.call - classic;
    EXPECT_EQ(velm::test::visible(r.err),
              velm::test::visible(failure_report(c.statement, "ACCURACY", 3032, {"VELM5", accuracy_site})))
        << c.call - classic;
  }
  EXPECT_EQ(refused_from({"--accuracy"}, classic + 34).exit_code, 1) << "31 rows, then the stop";
}

}  // namespace
