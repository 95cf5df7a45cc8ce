// SPDX-License-Identifier: MIT
// tools/performance-table on measurements written here (--from): the rows
// and ratios it writes between the markers of a small README.md and
// docs/DEVELOPING.md, what it says of what is missing, and --check against
// a table it wrote. Nothing is measured.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/child_process.h"

namespace {

namespace fs = std::filesystem;
using namespace velm::test;

using Repetitions = std::map<std::string, std::vector<double>>;  // benchmark -> real_time in ns

void write(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

std::string read(const fs::path& path) {
  std::ostringstream text;
  text << std::ifstream(path).rdbuf();
  return text.str();
}

// A Google Benchmark JSON report: each benchmark's repetitions, in turn.
std::string benchmark_report(const Repetitions& runs) {
  std::string json = "{\"context\": {}, \"benchmarks\": [";
  const char* comma = "";
  for (const auto& [name, times] : runs) {
    for (std::size_t k = 0; k < times.size(); ++k) {
      json += std::string(comma) + "{\"name\": \"" + name + "\", \"run_name\": \"" + name +
              "\", \"run_type\": \"iteration\", \"repetition_index\": " + std::to_string(k) +
              ", \"real_time\": " + std::to_string(times[k]) + ", \"time_unit\": \"ns\"}";
      comma = ", ";
    }
  }
  return json + "]}";
}

// A folder of measurements as a run keeps them: the solver's and the
// accuracy report's benchmarks, bench/process-rounds' lines; no input or
// output benchmarks and no page.
void write_measurements(const fs::path& dir, const Repetitions& solver) {
  write(dir / "machine.json",
        R"({"date": "2026-01-02 03:04 UTC", "cpu": "Some CPU", "cores": 4, "compiler": "gcc 12.2.0", )"
        R"("load": "1.0", "cpu_pinned": 3})");
  write(dir / "skipped.json", R"({"page": "build-wasm is not built"})");
  write(dir / "bench_solver.json", benchmark_report(solver));
  // The accuracy benchmarks under names of another form; the Hilbert
  // system's is missing.
  write(dir / "bench_accuracy.json", benchmark_report({{"order32/assess_random", {2e6, 3e6, 4e6}}}));
  write(dir / "process-rounds.txt",
        "2000 rounds; medians: empty 600 us, velm3-empty-input 700 us, velm5-version 610 us, yardstick 800 us, "
        "velm5 1300 us, cat 1200 us\n"
        "velm3-empty-input / empty: 1.150 (p10-p90 1.050-1.300)\n"
        "velm5-version / empty: 1.010 (p10-p90 0.900-1.120)\n"
        "velm5 / yardstick: 1.650 (p10-p90 1.500-1.800)\n"
        "velm5 / cat: 1.080 (p10-p90 0.950-1.210)\n");
}

// Ours and plain float, repetition by repetition: ratios 1, 0.5, 1 (median
// 1.00), while the medians' ratio is 20 / 30 (0.67).
const Repetitions solver_runs = {{"order32/exact", {10, 20, 30}}, {"order32/plain_float", {10, 40, 30}}};

const std::string readme_before =
    "# velm\n\n## Performance\n\nProse before.\n\n"
    "<!-- performance-headline: begin -->\nold figures\n"
    "<!-- performance-headline: end -->\n\nProse after.\n";
const std::string developing_before =
    "# Developing\n\n## Performance\n\n"
    "<!-- performance-table: begin -->\n| old | table |\n"
    "<!-- performance-table: end -->\n\nWhy, in brief.\n";

struct Tree {
  TemporaryDirectory dir;
  fs::path root() const { return fs::path(dir.path()) / "tree"; }
  fs::path readme() const { return root() / "README.md"; }
  fs::path developing() const { return root() / "docs" / "DEVELOPING.md"; }
  Tree() {
    write(readme(), readme_before);
    write(developing(), developing_before);
  }
  ChildResult run(const fs::path& measurements, std::vector<std::string> options = {}) const {
    std::vector<std::string> argv = {find_on_path("python3"), SCRIPT,   "--from",
                                     measurements.string(),   "--root", root().string()};
    argv.insert(argv.end(), options.begin(), options.end());
    return run_child(argv);
  }
};

// The table row of `what` against `peer`, or "" when there is none.
std::string row(const std::string& text, const std::string& what, const std::string& peer) {
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);)
    if (line.starts_with("| " + what + " |") && line.find("| " + peer + " |") != std::string::npos) return line;
  return "";
}

class PerformanceTable : public ::testing::Test {
 protected:
  void SetUp() override {
    if (find_on_path("python3").empty()) GTEST_SKIP() << "python3 is not installed";
  }
};

TEST_F(PerformanceTable, WritesPairedRatiosBetweenTheMarkersAndNamesWhatIsMissing) {
  Tree tree;
  const fs::path measured = fs::path(tree.dir.path()) / "measured";
  write_measurements(measured, solver_runs);
  const ChildResult result = tree.run(measured);
  ASSERT_EQ(result.exit_code, 0) << result.err;

  const std::string developing = read(tree.developing());
  EXPECT_TRUE(developing.starts_with("# Developing\n\n## Performance\n\n<!-- performance-table: begin -->\n"));
  EXPECT_TRUE(developing.ends_with("<!-- performance-table: end -->\n\nWhy, in brief.\n"));
  EXPECT_EQ(developing.find("| old | table |"), std::string::npos);
  EXPECT_NE(developing.find("Measured 2026-01-02 03:04 UTC on Some CPU (4 cores; load average 1.0 when it "
                            "started), Release build by gcc 12.2.0, the benchmarks and processes pinned to core 3"),
            std::string::npos);
  EXPECT_NE(developing.find("`tools/performance-table`"), std::string::npos);

  // The median of the repetitions' ratios with their 10th and 90th
  // percentiles; the times are the medians.
  EXPECT_EQ(row(developing, "GAUSSJ, order 32", "plain float, the same loops"),
            "| GAUSSJ, order 32 | 20.0 ns | plain float, the same loops | 30.0 ns | 1.00 [0.60-1.00] | 3 repetitions | "
            "`bench_solver`: `order32/exact` / `order32/plain_float` |");
  EXPECT_EQ(row(developing, "a whole VELM5 run, as a process", "the yardstick (the same writes, no computation)"),
            "| a whole VELM5 run, as a process | 1.30 ms | the yardstick (the same writes, no computation) | 800 us | "
            "1.65 [1.50-1.80] | 2000 rounds | `bench/process-rounds` |");
  EXPECT_NE(row(developing, "exact accuracy figures, order-32 random system", ""), "");

  // What was not there is said, not left out in silence.
  for (const char* note :
       {"`bench_real_output`'s rows skipped: not run", "`bench_input_fields`'s rows skipped",
        "no benchmark named like `order32/(hilbert/)?assess(_hilbert)?`", "no benchmark named like `order8/exact`",
        "the page's rows skipped: build-wasm is not built"})
    EXPECT_NE(developing.find(note), std::string::npos) << note;

  const std::string readme = read(tree.readme());
  EXPECT_TRUE(
      readme.starts_with("# velm\n\n## Performance\n\nProse before.\n\n<!-- performance-headline: begin -->\n"));
  EXPECT_TRUE(readme.ends_with("<!-- performance-headline: end -->\n\nProse after.\n"));
  EXPECT_NE(readme.find("| GAUSSJ, one order-32 solve | 20.0 ns | plain float, the same loops | 1.00 [0.60-1.00] |"),
            std::string::npos);

  // A second run replaces the tables it wrote.
  ASSERT_EQ(tree.run(measured).exit_code, 0);
  EXPECT_EQ(read(tree.developing()), developing);
  EXPECT_EQ(read(tree.readme()), readme);
}

TEST_F(PerformanceTable, CheckListsTheRatiosOutsideTheirQuotedRange) {
  Tree tree;
  const fs::path quoted = fs::path(tree.dir.path()) / "quoted";
  write_measurements(quoted, solver_runs);
  ASSERT_EQ(tree.run(quoted).exit_code, 0);
  const std::string developing = read(tree.developing());

  const ChildResult same = tree.run(quoted, {"--check"});
  EXPECT_EQ(same.exit_code, 0) << same.out << same.err;
  EXPECT_NE(same.out.find("0 of 5 quoted ratios outside their range"), std::string::npos) << same.out;

  // Ours three times its peer in every repetition now: outside [0.60-1.00];
  // the processes' ratios are as quoted.
  const fs::path again = fs::path(tree.dir.path()) / "again";
  write_measurements(again, {{"order32/exact", {30, 60, 90}}, {"order32/plain_float", {10, 20, 30}}});
  const ChildResult moved = tree.run(again, {"--check"});
  EXPECT_EQ(moved.exit_code, 1) << moved.out << moved.err;
  EXPECT_NE(moved.out.find("OUTSIDE       GAUSSJ, order 32 / plain float, the same loops: now 3.00 [3.00-3.00], "
                           "quoted 1.00 [0.60-1.00]"),
            std::string::npos)
      << moved.out;
  EXPECT_NE(moved.out.find("within        a whole VELM5 run, as a process / the yardstick"), std::string::npos);
  EXPECT_NE(moved.out.find("1 of 5 quoted ratios outside their range"), std::string::npos);
  EXPECT_EQ(read(tree.developing()), developing) << "--check writes nothing";
}

TEST_F(PerformanceTable, PairsRepetitionsWithinEachRunOfABinary) {
  // Two runs of bench_solver, whose repetitions share their indices: ratios
  // 1, 1 in the first and 2, 2 in the second.
  Tree tree;
  const fs::path measured = fs::path(tree.dir.path()) / "measured";
  write_measurements(measured, {});
  fs::remove(measured / "bench_solver.json");
  write(measured / "bench_solver.run1.json",
        benchmark_report({{"order32/exact", {10, 10}}, {"order32/plain_float", {10, 10}}}));
  write(measured / "bench_solver.run2.json",
        benchmark_report({{"order32/exact", {40, 40}}, {"order32/plain_float", {20, 20}}}));
  ASSERT_EQ(tree.run(measured).exit_code, 0);
  EXPECT_EQ(
      row(read(tree.developing()), "GAUSSJ, order 32", "plain float, the same loops"),
      "| GAUSSJ, order 32 | 25.0 ns | plain float, the same loops | 15.0 ns | 1.50 [1.00-2.00] | 4 repetitions in "
      "2 runs | `bench_solver`: `order32/exact` / `order32/plain_float` |");
}

TEST_F(PerformanceTable, LeavesBothFilesAloneWhenOneLacksItsMarkers) {
  Tree tree;
  write(tree.readme(), "# velm\n\n## Performance\n\nNo markers.\n");
  const fs::path measured = fs::path(tree.dir.path()) / "measured";
  write_measurements(measured, solver_runs);
  const ChildResult result = tree.run(measured);
  EXPECT_NE(result.exit_code, 0);
  EXPECT_NE(result.err.find("README.md needs one line <!-- performance-headline: begin -->"), std::string::npos)
      << result.err;
  EXPECT_EQ(read(tree.readme()), "# velm\n\n## Performance\n\nNo markers.\n");
  EXPECT_EQ(read(tree.developing()), developing_before);
}

}  // namespace
