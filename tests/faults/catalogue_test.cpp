// SPDX-License-Identifier: MIT
// The failure report's ways with the message catalogue on the real programs
// and the real system: copies of the programs in a directory of their own,
// with or without a catalogue beside them, and catalogues that open but are
// no regular file (a FIFO, /dev/zero), that cannot be read (a directory) or
// lack the number, and places that cannot be opened and are passed over.
#include <gtest/gtest.h>

#include <sys/stat.h>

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
    {"velm3", "x\r\n", false, "\r\nError at line 114 in INPUT     Error number 2514",
     "Called at VELM3    + 0x00010\r\n"},
    {"velm5", "", true, "\r\nError at line 46 in VELM5     Error number 3032", ""},
};

enum class Catalogue { missing, directory, incomplete, fifo, device, beside_after_failed_open, beside_after_empty };

struct Case {
  const Failure* failure;
  Catalogue catalogue;
};

const char* catalogue_name(Catalogue c) {
  switch (c) {
    case Catalogue::missing: return "missing";
    case Catalogue::directory: return "directory";
    case Catalogue::incomplete: return "incomplete";
    case Catalogue::fifo: return "fifo";
    case Catalogue::device: return "device";
    case Catalogue::beside_after_failed_open: return "beside_after_failed_open";
    case Catalogue::beside_after_empty: return "beside_after_empty";
  }
  return "?";
}

void PrintTo(const Case& c, std::ostream* os) { *os << c.failure->program << " " << catalogue_name(c.catalogue); }

class CatalogueFaults : public testing::TestWithParam<Case> {
 protected:
  velm::test::TemporaryDirectory dir_;
};

TEST_P(CatalogueFaults, ShowInTheReport) {
  const Failure& f = *GetParam().failure;
  const fs::path dir = dir_.path();
  const fs::path program = dir / "bin" / f.program;
  fs::create_directories(program.parent_path());
  fs::copy_file(velm::test::program_path(f.program), program);
  const fs::path beside = program.parent_path() / "velm-messages.txt";
  const fs::path named = dir / "named";
  std::optional<std::string> variable;  // VELM_MESSAGES
  std::string message;                  // the message line's text; "252": the catalogue failure
  switch (GetParam().catalogue) {
    case Catalogue::missing: break;
    case Catalogue::directory:
      fs::create_directory(beside);  // opens, but is no regular file
      message = "252";
      break;
    case Catalogue::incomplete:
      std::ofstream(beside) << "# a catalogue that knows only the end of file\n-1 End of file.\n";
      message = "252";
      break;
    case Catalogue::fifo:
      // Opened without blocking, and no regular file: no report hangs on it.
      ASSERT_EQ(mkfifo(named.c_str(), 0600), 0);
      variable = named.string();
      fs::copy_file(MESSAGES_FILE, beside);
      message = "252";
      break;
    case Catalogue::device:
      variable = "/dev/zero";
      message = "252";
      break;
    case Catalogue::beside_after_failed_open:
      // A name that cannot be opened (a loop of symbolic links) is absent.
      fs::create_symlink(named, named);
      variable = named.string();
      fs::copy_file(MESSAGES_FILE, beside);
      message = catalogue_message(f.program == std::string("velm3") ? 2514 : 3032);
      break;
    case Catalogue::beside_after_empty:
      variable = "";
      fs::copy_file(MESSAGES_FILE, beside);
      message = catalogue_message(f.program == std::string("velm3") ? 2514 : 3032);
      break;
  }

  ChildOptions options;
  options.environment = {{"VELM_MESSAGES", variable}};
  options.input = f.input;
  options.timeout_ms = 10'000;
  if (f.full_output) {
    options.output_kind = velm::test::OutputKind::file;
    options.output_path = "/dev/full";
  }
  ChildResult r = velm::test::run_child(velm::test::executable_command(program.string()), options);
  EXPECT_FALSE(r.timed_out);
  if (message == "252") {
    EXPECT_EQ(visible(r.err), visible(f.report_head + "\r\nError in reading error messages file\r\n"));
    EXPECT_EQ(r.exit_code, 252);
  } else {
    EXPECT_EQ(visible(r.err),
              visible(f.report_head + (message.empty() ? "" : "\r\n      " + message) + "\r\n" + f.called_at));
    EXPECT_EQ(r.exit_code, 255);
  }
  if (!f.full_output) {
    EXPECT_TRUE(r.out.ends_with("\r\n")) << "the open console line is ended";
  }
}

std::vector<Case> all_cases() {
  std::vector<Case> cases;
  for (const Failure& f : failures)
    for (Catalogue c : {Catalogue::missing, Catalogue::directory, Catalogue::incomplete, Catalogue::fifo,
                        Catalogue::device, Catalogue::beside_after_failed_open, Catalogue::beside_after_empty})
      cases.push_back({&f, c});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Programs, CatalogueFaults, testing::ValuesIn(all_cases()),
                         [](const testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.failure->program) + "_" + catalogue_name(info.param.catalogue);
                         });

}  // namespace
