// Standard output that refuses the records: a full device, a pipe whose
// reader has gone, and every single write of a whole VELM5 run made to fail
// in turn (write_fault.h).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/faults/faults_support.h"
#include "tests/faults/write_fault.h"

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

// --- Every write of a VELM5 run refused in turn --------------------------------

// One record of a VELM5 run, in the order the run sends them: its statement,
// the routine that writes it, and whether it holds text after its line
// control (an empty record is the line end alone).
struct Record {
  int statement;
  std::string_view routine;
  bool text;
};

struct Velm5Build {
  const char* program;
  int nmax;
  int date, heading, closing;  // the main routine's statements
  int row, order, solution;    // OUTPUT's statements
};

const Velm5Build velm5_builds[] = {{"velm5", 32, 46, 54, 76, 176, 178, 179},
                                   {"velm5-24", 24, 45, 53, 75, 173, 175, 176}};

constexpr std::uint32_t velm5_output_site = 0x000D0;  // where VELM5 calls OUTPUT

// The records of a whole run, from the program's structure: the date and the
// heading; for each order N, the N rows of the system when N <= 4 (one record
// each), the empty record and the title of "(/'    SOLUTION FOR',I3,...)", and
// the solution, eight values to a record; and the two empty records of "(/)".
// No order is singular (the run shows no singular record).
std::vector<Record> velm5_records(const Velm5Build& b) {
  std::vector<Record> records = {{b.date, "VELM5", true}, {b.heading, "VELM5", true}};
  for (int n = 2; n <= b.nmax; ++n) {
    if (n <= 4)
      for (int i = 0; i < n; ++i) records.push_back({b.row, "OUTPUT", true});
    records.push_back({b.order, "OUTPUT", false});
    records.push_back({b.order, "OUTPUT", true});
    for (int i = 0; i < (n + 7) / 8; ++i) records.push_back({b.solution, "OUTPUT", true});
  }
  records.push_back({b.closing, "VELM5", false});
  records.push_back({b.closing, "VELM5", false});
  return records;
}

std::string report_for(const Record& r, int error) {
  Caller caller;
  if (r.routine != "VELM5") caller = {"VELM5", velm5_output_site};
  return failure_report(r.statement, r.routine, error, caller);
}

// A run of `program` with standard output faulty from call `call` on.
ChildResult faulty_run(const char* program, WriteFaultMode mode, long call, bool once = false) {
  return run_with_write_fault(velm::test::program_command(program), {mode, call, once});
}

#define REQUIRE_WRITE_FAULTS() \
  if (!write_faults_available()) GTEST_SKIP() << "this build cannot trace its programs"

// The output with its date digits masked, when it holds them.
std::string masked(std::string out) {
  velm::test::mask_date(out);
  return out;
}

struct Walk {
  const Velm5Build* build;
  WriteFaultMode mode;  // refuse or split
};

void PrintTo(const Walk& w, std::ostream* os) {
  *os << w.build->program << (w.mode == WriteFaultMode::split ? " split" : " refuse");
}

class EveryWriteRefused : public testing::TestWithParam<Walk> {};

// For each n, the n-th write and every later one fail: the run ends with the
// report of the n-th record's statement, 3032 when none of its bytes went
// out or only part of its line control, 3033 when its line control went out
// and its text did not. One call past the records, only the line end of the
// stop fails, which the stop ignores.
TEST_P(EveryWriteRefused, EndsAtTheStatementOfThatRecord) {
  REQUIRE_WRITE_FAULTS();
  const Walk& w = GetParam();
  const std::vector<Record> records = velm5_records(*w.build);
  const ChildResult normal = faulty_run(w.build->program, w.mode, long(records.size()) + 2);
  ASSERT_EQ(normal.exit_code, 1);
  ASSERT_EQ(normal.out.find("SINGULAR"), std::string::npos) << "the record list assumes no singular order";
  ASSERT_TRUE(normal.out.ends_with("\r\n"));
  const std::string normal_out = masked(normal.out);

  std::size_t shown = 0;
  for (std::size_t n = 1; n <= records.size(); ++n) {
    const Record& record = records[n - 1];
    SCOPED_TRACE("write " + std::to_string(n) + " of " + std::to_string(records.size()) + ", statement " +
                 std::to_string(record.statement));
    const ChildResult r = faulty_run(w.build->program, w.mode, long(n));
    const bool split_text = w.mode == WriteFaultMode::split && record.text;
    EXPECT_EQ(visible(r.err), visible(report_for(record, split_text ? 3033 : 3032)));
    EXPECT_EQ(r.exit_code, 255);
    // What went out is the run's output up to this record, and more with each n.
    EXPECT_TRUE(normal_out.starts_with(masked(r.out)));
    EXPECT_GT(r.out.size() + (n == 1 ? 1 : 0), shown);
    shown = r.out.size();
    if (HasFailure()) break;
  }
  const ChildResult last = faulty_run(w.build->program, w.mode, long(records.size()) + 1);
  EXPECT_EQ(visible(last.err), visible(stop_line("END VELM5 PROGRAM")));
  EXPECT_EQ(last.exit_code, 1);
  // The stop's line end: refused, or split into its first byte.
  EXPECT_EQ(last.out.size() + (w.mode == WriteFaultMode::split ? 1 : 2), normal.out.size());
}

INSTANTIATE_TEST_SUITE_P(Velm5, EveryWriteRefused,
                         testing::Values(Walk{&velm5_builds[0], WriteFaultMode::refuse},
                                         Walk{&velm5_builds[0], WriteFaultMode::split},
                                         Walk{&velm5_builds[1], WriteFaultMode::refuse},
                                         Walk{&velm5_builds[1], WriteFaultMode::split}),
                         [](const testing::TestParamInfo<Walk>& info) {
                           std::string name = std::string(info.param.build->program) +
                                              (info.param.mode == WriteFaultMode::split ? "_split" : "_refuse");
                           for (char& c : name)
                             if (c == '-') c = '_';
                           return name;
                         });

// A write that is interrupted, or that takes only part of a record, and then
// works again: the record layer finishes the record, and the run is the same
// as one without the fault.
TEST(OneWriteFaulty, ShortAndInterruptedWritesAreCompleted) {
  REQUIRE_WRITE_FAULTS();
  const Velm5Build& b = velm5_builds[0];
  const std::size_t count = velm5_records(b).size();
  ChildResult normal = faulty_run(b.program, WriteFaultMode::refuse, long(count) + 2);
  ASSERT_TRUE(velm::test::mask_date(normal.out));
  for (WriteFaultMode mode : {WriteFaultMode::split, WriteFaultMode::interrupt}) {
    for (std::size_t n = 1; n <= count + 1; ++n) {
      SCOPED_TRACE(std::string(mode == WriteFaultMode::split ? "split" : "interrupt") + " at write " +
                   std::to_string(n));
      ChildResult r = faulty_run(b.program, mode, long(n), true);
      EXPECT_TRUE(velm::test::mask_date(r.out));
      EXPECT_EQ(r.out, normal.out);
      EXPECT_EQ(visible(r.err), visible(stop_line("END VELM5 PROGRAM")));
      EXPECT_EQ(r.exit_code, 1);
      if (HasFailure()) return;
    }
  }
}

}  // namespace
