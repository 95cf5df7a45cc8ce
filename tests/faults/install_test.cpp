// The installed tree: `cmake --install` into a temporary prefix puts the
// programs, the message catalogue and the manual pages in place, and an
// installed program finds its catalogue there.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/faults/faults_support.h"

namespace {

namespace fs = std::filesystem;
using velm::test::ChildOptions;
using velm::test::ChildResult;
using velm::test::visible;

class Installed : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string name = velm::test::temporary_directory() + "/velm-install-XXXXXX";
    ASSERT_NE(mkdtemp(name.data()), nullptr);
    prefix_ = name;
    ChildResult r = velm::test::run_child({CMAKE_COMMAND, "--install", PROJECT_BINARY_DIR, "--prefix", prefix_.string()});
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  }
  static void TearDownTestSuite() { fs::remove_all(prefix_); }

  static fs::path prefix_;
};

fs::path Installed::prefix_;

TEST_F(Installed, PutsProgramsCatalogueAndManualPagesInPlace) {
  for (const char* program : {"velm5", "velm5-24", "velm3", "velm4"}) {
    EXPECT_TRUE(fs::is_regular_file(prefix_ / "bin" / program)) << program;
    EXPECT_TRUE(fs::is_regular_file(prefix_ / "share/man/man1" / (std::string(program) + ".1"))) << program;
  }
  EXPECT_EQ(velm::test::read_file((prefix_ / "share/velm/velm-messages.txt").string()),
            velm::test::read_file(MESSAGES_FILE));
  EXPECT_FALSE(fs::exists(prefix_ / "bin/velm-messages.txt"));
}

// The failure report of an installed program quotes the installed
// catalogue: a text changed there shows in the report.
TEST_F(Installed, ProgramReadsTheInstalledCatalogue) {
  const fs::path catalogue = prefix_ / "share/velm/velm-messages.txt";
  std::string text = velm::test::read_file(catalogue.string());
  const std::string original = "\n3032 " + velm::faults::catalogue_message(3032);
  ASSERT_NE(text.find(original), std::string::npos);
  text.replace(text.find(original), original.size(), "\n3032 The installed catalogue speaks.");
  std::ofstream(catalogue, std::ios::binary | std::ios::trunc) << text;

  ChildOptions options;
  options.environment = {{"VELM_MESSAGES", std::nullopt}};
  options.output_kind = velm::test::OutputKind::file;
  options.output_path = "/dev/full";
  ChildResult r = velm::test::run_child(velm::test::executable_command((prefix_ / "bin/velm5").string()), options);
  EXPECT_EQ(visible(r.err),
            visible("\r\nError at line 46 in VELM5     Error number 3032\r\n      The installed catalogue speaks.\r\n"));
  EXPECT_EQ(r.exit_code, 255);
}

// The manual pages render without a warning, and velm5-24's page is
// velm5's.
TEST_F(Installed, ManualPagesRender) {
  if (!fs::exists("/usr/bin/groff")) GTEST_SKIP() << "groff is not installed";
  const fs::path man1 = prefix_ / "share/man/man1";
  for (const char* page : {"velm3.1", "velm4.1", "velm5.1"}) {
    ChildResult r = velm::test::run_child({"/usr/bin/groff", "-man", "-ww", "-z", (man1 / page).string()});
    EXPECT_EQ(r.exit_code, 0) << page;
    EXPECT_EQ(r.err, "") << page;
  }
  EXPECT_EQ(velm::test::read_file((man1 / "velm5-24.1").string()), ".so man1/velm5.1\n");
}

}  // namespace
