// The failure report's three ways with the message catalogue, on copies of
// the real programs in a directory of their own: no catalogue beside them
// (the report without its message line), one that cannot be read, and one
// that lacks the number (the catalogue failure, exit code 252).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/faults/faults_support.h"

namespace {

namespace fs = std::filesystem;
using namespace velm::faults;
using velm::test::ChildOptions;
using velm::test::ChildResult;
using velm::test::visible;

// A failure that a program meets, and the report without its message line.
struct Failure {
  const char* program;
  std::string input;
  bool full_output;  // standard output on /dev/full
  std::string report_head;
  std::string called_at;
};

const Failure failures[] = {
    {"velm3", "x\r\n", false, "\r\nError at line 114 in INPUT     Error number 2514", "Called at VELM3    + 0x00010\r\n"},
    {"velm5", "", true, "\r\nError at line 46 in VELM5     Error number 3032", ""},
};

enum class Catalogue { missing, unreadable, incomplete };

struct Case {
  const Failure* failure;
  Catalogue catalogue;
};

const char* catalogue_name(Catalogue c) {
  return c == Catalogue::missing ? "missing" : c == Catalogue::unreadable ? "unreadable" : "incomplete";
}

void PrintTo(const Case& c, std::ostream* os) { *os << c.failure->program << " " << catalogue_name(c.catalogue); }

class CatalogueFaults : public testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    char name[] = "/tmp/velm-catalogue-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir_ = name;
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path dir_;
};

TEST_P(CatalogueFaults, ShowInTheReport) {
  const Failure& f = *GetParam().failure;
  const fs::path program = dir_ / "bin" / f.program;
  fs::create_directories(program.parent_path());
  fs::copy_file(velm::test::program_path(f.program), program);
  const fs::path beside = program.parent_path() / "velm-messages.txt";
  switch (GetParam().catalogue) {
    case Catalogue::missing:
      break;
    case Catalogue::unreadable:
      fs::create_directory(beside);  // opens, but reading it fails
      break;
    case Catalogue::incomplete: {
      std::ofstream out(beside);
      out << "# a catalogue that knows only the end of file\n-1 End of file.\n";
      break;
    }
  }

  ChildOptions options;
  options.environment = {{"VELM_MESSAGES", std::nullopt}};
  options.input = f.input;
  if (f.full_output) {
    options.output_kind = velm::test::OutputKind::file;
    options.output_path = "/dev/full";
  }
  ChildResult r = velm::test::run_child(velm::test::executable_command(program.string()), options);
  if (GetParam().catalogue == Catalogue::missing) {
    EXPECT_EQ(visible(r.err), visible(f.report_head + "\r\n" + f.called_at));
    EXPECT_EQ(r.exit_code, 255);
  } else {
    EXPECT_EQ(visible(r.err), visible(f.report_head + "\r\nError in reading error messages file\r\n"));
    EXPECT_EQ(r.exit_code, 252);
  }
  if (!f.full_output) {
    EXPECT_TRUE(r.out.ends_with("\r\n")) << "the open console line is ended";
  }
}

std::vector<Case> all_cases() {
  std::vector<Case> cases;
  for (const Failure& f : failures)
    for (Catalogue c : {Catalogue::missing, Catalogue::unreadable, Catalogue::incomplete}) cases.push_back({&f, c});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Programs, CatalogueFaults, testing::ValuesIn(all_cases()),
                         [](const testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.failure->program) + "_" +
                                  catalogue_name(info.param.catalogue);
                         });

}  // namespace
