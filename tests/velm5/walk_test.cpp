// SPDX-License-Identifier: MIT
// Every write of a whole VELM5 run made to fail in turn, in-process on the
// scripted platform: the program's routines are linked into this test, one
// executable per build (VELM5_NMAX).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "programs/velm5/configuration.h"
#include "tests/faults/faults_support.h"
#include "tests/support/child_process.h"
#include "tests/support/scripted_platform.h"

namespace {

using velm::faults::Caller;
using velm::faults::failure_report;
using velm::test::ScriptedPlatform;
using velm::test::visible;
using velm::test::WriteStep;

constexpr std::uint32_t output_site = 0x000D0;  // where VELM5 calls OUTPUT

// One record of a VELM5 run, in the order the run sends them: its statement,
// the routine that writes it, and whether it holds text after its line
// control (an empty record is the line end alone).
struct Record {
  int statement;
  std::string_view routine;
  bool text;
};

// The records of a whole run, from the program's structure: the date and the
// heading; for each order N, the N rows of the system when N <= 4 (one record
// each), the empty record and the title of "(/'    SOLUTION FOR',I3,...)", and
// the solution, eight values to a record; and the two empty records of "(/)".
// No order is singular (the run shows no singular record).
std::vector<Record> velm5_records() {
  std::vector<Record> records = {{BUILD.date_write, "VELM5", true}, {BUILD.heading_write, "VELM5", true}};
  for (int n = 2; n <= BUILD.nmax; ++n) {
    if (n <= 4)
      for (int i = 0; i < n; ++i) records.push_back({BUILD.row_write, "OUTPUT", true});
    records.push_back({BUILD.order_write, "OUTPUT", false});
    records.push_back({BUILD.order_write, "OUTPUT", true});
    for (int i = 0; i < (n + 7) / 8; ++i) records.push_back({BUILD.solution_write, "OUTPUT", true});
  }
  records.push_back({BUILD.closing_write, "VELM5", false});
  records.push_back({BUILD.closing_write, "VELM5", false});
  return records;
}

std::string report_for(const Record& r, int error) {
  Caller caller;
  if (r.routine != "VELM5") caller = {"VELM5", output_site};
  return failure_report(r.statement, r.routine, error, caller);
}

// A whole run of VELM5 with `plan` on standard output.
struct Velm5Run {
  std::optional<int> exit_code;
  std::string out, err;
};

Velm5Run run_velm5(velm::test::WritePlan plan, bool accuracy = false) {
  ScriptedPlatform system;
  system.clock = {{1987, 12, 21, 14, 5, 33, 50}};
  system.catalogues[MESSAGES_FILE] = {velm::test::ScriptedCatalogue::Kind::file, velm::test::read_file(MESSAGES_FILE)};
  system.environment_variables["VELM_MESSAGES"] = MESSAGES_FILE;
  system.output.plan = std::move(plan);
  Velm5Run r;
  r.exit_code = ScriptedPlatform::run([accuracy] {
    char name[] = "velm5";
    char option[] = "--accuracy";
    char* argv[] = {name, accuracy ? option : nullptr, nullptr};
    VELM5(accuracy ? 2 : 1, argv);
  });
  r.out = system.output.bytes;
  r.err = system.error.bytes;
  return r;
}

// The run without a fault is the program's expected output.
TEST(Velm5InProcess, RunsAsTheProgramDoes) {
  Velm5Run normal = run_velm5({});
  EXPECT_EQ(normal.exit_code, 1);
  EXPECT_EQ(visible(normal.err), visible(velm::faults::stop_line("END VELM5 PROGRAM")));
  ASSERT_TRUE(normal.out.starts_with("\r\n8712211405"));
  ASSERT_TRUE(velm::test::mask_date(normal.out));
  EXPECT_EQ(visible(normal.out), visible(velm::test::read_file(EXPECTED_FILE)));
  EXPECT_EQ(normal.out.find("SINGULAR"), std::string::npos) << "the record list assumes no singular order";
}

// For each n, the n-th write and every later one fail: the run ends with the
// report of the n-th record's statement, 3032 when none of its bytes went
// out or only part of its line control, 3033 when its line control went out
// and its text did not. One call past the records, only the line end of the
// stop fails, which the stop ignores.
TEST(Velm5InProcess, EveryWriteRefusedInTurn) {
  const std::vector<Record> records = velm5_records();
  const std::string normal = run_velm5({}).out;
  for (const bool split : {false, true}) {
    std::size_t shown = 0;
    for (std::size_t n = 1; n <= records.size(); ++n) {
      const Record& record = records[n - 1];
      SCOPED_TRACE(std::string(split ? "split" : "refused") + " at write " + std::to_string(n) + " of " +
                   std::to_string(records.size()) + ", statement " + std::to_string(record.statement));
      const Velm5Run r =
          run_velm5(split ? velm::test::split_call(n, true) : velm::test::from_call(n, WriteStep::refused()));
      EXPECT_EQ(visible(r.err), visible(report_for(record, split && record.text ? 3033 : 3032)));
      EXPECT_EQ(r.exit_code, 255);
      // What went out is the run's output up to this record, and more with each n.
      EXPECT_TRUE(normal.starts_with(r.out));
      EXPECT_GT(r.out.size() + (n == 1 ? 1 : 0), shown);
      shown = r.out.size();
      if (::testing::Test::HasFailure()) return;
    }
    const Velm5Run last = run_velm5(split ? velm::test::split_call(records.size() + 1, true)
                                          : velm::test::from_call(records.size() + 1, WriteStep::refused()));
    EXPECT_EQ(visible(last.err), visible(velm::faults::stop_line("END VELM5 PROGRAM")));
    EXPECT_EQ(last.exit_code, 1);
    // The stop's line end: refused, or split into its first byte.
    EXPECT_EQ(last.out.size() + (split ? 1 : 2), normal.size());
  }
}

// A write that is interrupted, not ready, or takes only part of a record, and
// then works again: the record layer finishes the record, and the run is the
// same as one without the fault.
TEST(Velm5InProcess, OneFaultyWriteIsCompleted) {
  const std::string normal = run_velm5({}).out;
  const std::size_t count = velm5_records().size() + 1;
  const struct {
    const char* name;
    std::function<velm::test::WritePlan(std::size_t)> plan;
  } faults[] = {
      {"split", [](std::size_t n) { return velm::test::split_call(n, false); }},
      {"interrupted", [](std::size_t n) { return velm::test::nth_call(n, WriteStep::interrupted()); }},
      {"not ready", [](std::size_t n) { return velm::test::nth_call(n, WriteStep::not_ready()); }},
  };
  for (const auto& fault : faults) {
    for (std::size_t n = 1; n <= count; ++n) {
      SCOPED_TRACE(std::string(fault.name) + " at write " + std::to_string(n));
      const Velm5Run r = run_velm5(fault.plan(n));
      EXPECT_EQ(visible(r.out), visible(normal));
      EXPECT_EQ(visible(r.err), visible(velm::faults::stop_line("END VELM5 PROGRAM")));
      EXPECT_EQ(r.exit_code, 1);
      if (::testing::Test::HasFailure()) return;
    }
  }
}

// The accuracy tables are written through the record layer like every
// other record: after the classic records, the conditioning table's three
// heading records (statement 900) and one record per order (901), then the
// errors table's (903, 904); each refused write names its statement and
// ACCURACY, called from the main routine.
TEST(Velm5InProcess, RefusedAccuracyRecordNamesItsStatement) {
  constexpr std::uint32_t accuracy_site = 0x00104;  // VELM5 -> ACCURACY
  const std::size_t classic = velm5_records().size();
  const std::size_t rows = std::size_t(BUILD.nmax - 1);
  const std::size_t second = classic + 3 + rows;  // the last record of the first table
  const struct {
    std::size_t call;
    int statement;
  } cases[] = {{classic + 1, 900}, {classic + 3, 900}, {classic + 4, 901}, {second, 901},
               {second + 1, 903},  {second + 3, 903},  {second + 4, 904},  {second + 3 + rows, 904}};
  for (const auto& c : cases) {
    SCOPED_TRACE("write " + std::to_string(c.call - classic) + " after the classic output");
    const Velm5Run r = run_velm5(velm::test::from_call(c.call, WriteStep::refused()), true);
    EXPECT_EQ(r.exit_code, 255);
    EXPECT_EQ(visible(r.err), visible(failure_report(c.statement, "ACCURACY", 3032, {"VELM5", accuracy_site})));
  }
  const Velm5Run after = run_velm5(velm::test::from_call(second + 4 + rows, WriteStep::refused()), true);
  EXPECT_EQ(after.exit_code, 1) << "the rows, then only the stop's line end fails";
}

}  // namespace
