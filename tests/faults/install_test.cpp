// SPDX-License-Identifier: MIT
// The installed tree, made in two ways: `cmake --install` of this build tree
// into a temporary prefix, and the Debian package (built by the CTest
// fixture package.build) unpacked with dpkg-deb -x into a temporary root.
// Either way the programs, the message catalogue and the manual pages are in
// place, and an installed program finds its catalogue there. Beside them:
// lintian on the package, and the manual pages as configured into the build tree.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/faults/faults_support.h"

namespace {

namespace fs = std::filesystem;
using velm::test::ChildOptions;
using velm::test::ChildResult;
using velm::test::visible;

enum class Way { cmake_install, package };

std::string way_name(const testing::TestParamInfo<Way>& info) {
  return info.param == Way::cmake_install ? "CmakeInstall" : "Package";
}
void PrintTo(Way way, std::ostream* os) { *os << (way == Way::cmake_install ? "cmake --install" : "dpkg-deb -x"); }

// Why this machine or build cannot make the tree in `way`; empty when it can.
std::string missing_for(Way way) {
  if (way == Way::cmake_install) return "";
  if (std::string(VELM_PACKAGE_FILE).empty()) return "this build makes no package (only a static native build does)";
  if (velm::test::find_on_path("dpkg-deb").empty()) return "dpkg-deb is not installed (Debian's dpkg)";
  return "";
}

class Installed : public testing::TestWithParam<Way> {
 protected:
  void SetUp() override {
    if (std::string why = missing_for(GetParam()); !why.empty()) GTEST_SKIP() << why;
    std::string name = velm::test::temporary_directory() + "/velm-install-XXXXXX";
    ASSERT_NE(mkdtemp(name.data()), nullptr);
    root_ = name;
    ChildResult r;
    if (GetParam() == Way::cmake_install) {
      prefix_ = root_;
      r = velm::test::run_child({CMAKE_COMMAND, "--install", PROJECT_BINARY_DIR, "--prefix", prefix_.string()});
    } else {
      prefix_ = root_ / "usr";
      r = velm::test::run_child({velm::test::find_on_path("dpkg-deb"), "-x", VELM_PACKAGE_FILE, root_.string()});
    }
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  }
  void TearDown() override {
    if (!root_.empty()) fs::remove_all(root_);
  }

  fs::path root_;
  fs::path prefix_;  // holds bin/ and share/
};

TEST_P(Installed, PutsProgramsCatalogueAndManualPagesInPlace) {
  const fs::path man1 = prefix_ / "share/man/man1";
  for (const char* program : {"velm5", "velm5-24", "velm3", "velm4"}) {
    EXPECT_TRUE(fs::is_regular_file(prefix_ / "bin" / program)) << program;
    EXPECT_TRUE(fs::is_regular_file(man1 / (std::string(program) + ".1.gz"))) << program;
  }
  EXPECT_TRUE(fs::is_symlink(man1 / "velm5-24.1.gz"));
  EXPECT_EQ(fs::read_symlink(man1 / "velm5-24.1.gz"), "velm5.1.gz");
  EXPECT_EQ(velm::test::read_file((prefix_ / "share/velm/velm-messages.txt").string()),
            velm::test::read_file(MESSAGES_FILE));
  EXPECT_FALSE(fs::exists(prefix_ / "bin/velm-messages.txt"));

  // The copyright file, the changelog and the lintian overrides belong to
  // the package alone.
  const fs::path doc = prefix_ / "share/doc/velm";
  if (GetParam() == Way::package) {
    EXPECT_EQ(velm::test::read_file((doc / "copyright").string()), velm::test::read_file(LICENSE_FILE));
    EXPECT_TRUE(fs::is_regular_file(doc / "changelog.gz"));
    EXPECT_TRUE(fs::is_regular_file(prefix_ / "share/lintian/overrides/velm"));
  } else {
    EXPECT_FALSE(fs::exists(doc));
    EXPECT_FALSE(fs::exists(prefix_ / "share/lintian"));
  }
}

// The failure report of an installed program quotes the installed
// catalogue: a text changed there shows in the report.
TEST_P(Installed, ProgramReadsTheInstalledCatalogue) {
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
  EXPECT_EQ(
      visible(r.err),
      visible("\r\nError at line 46 in VELM5     Error number 3032\r\n      The installed catalogue speaks.\r\n"));
  EXPECT_EQ(r.exit_code, 255);
}

INSTANTIATE_TEST_SUITE_P(Ways, Installed, testing::Values(Way::cmake_install, Way::package), way_name);

// lintian finds neither an error nor a warning in the package; the tags
// that static linking raises are overridden, each with its reason, in
// packaging/debian/lintian-overrides.
TEST(Package, LintianReportsNoErrorOrWarning) {
  if (std::string why = missing_for(Way::package); !why.empty()) GTEST_SKIP() << why;
  const std::string lintian = velm::test::find_on_path("lintian");
  if (lintian.empty()) GTEST_SKIP() << "lintian is not installed (Debian's lintian)";
  ChildResult r = velm::test::run_child({lintian, "--fail-on", "error,warning", VELM_PACKAGE_FILE});
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
}

// Every manual page renders as configured in the build tree (man -l
// man/velm5-24.1 there shows velm5's page, which covers both builds)
// without a warning, names where to report problems, and on an 80-column
// terminal no line runs past the edge.
TEST(ManualPages, RenderInPlaceWithinEightyColumns) {
  const std::string groff = velm::test::find_on_path("groff");
  if (groff.empty()) GTEST_SKIP() << "groff is not installed (Debian's groff-base)";
  for (const char* page : {"velm3.1", "velm4.1", "velm5.1", "velm5-24.1"}) {
    const std::string path = std::string(MAN_DIR) + "/" + page;
    ChildResult check = velm::test::run_child({groff, "-man", "-ww", "-z", path});
    EXPECT_EQ(check.exit_code, 0) << page;
    EXPECT_EQ(check.err, "") << page;

    // As man shows it on 80 columns: lines of 78, plain text.
    ChildResult shown = velm::test::run_child({groff, "-man", "-Tascii", "-rLL=78n", "-P-cbou", path});
    ASSERT_EQ(shown.exit_code, 0) << page << shown.err;
    EXPECT_GT(shown.out.size(), 1000u) << page;
    EXPECT_NE(shown.out.find(REPORT_ADDRESS), std::string::npos) << page;
    std::istringstream lines(shown.out);
    for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << page << ": " << line;
  }
}

}  // namespace
