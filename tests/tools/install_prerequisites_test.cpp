// SPDX-License-Identifier: MIT
// tools/install-prerequisites with --dry-run, on a PATH that holds only a
// scripted dpkg and apt-config (and node or npm where a case wants them):
// the packages it would install, in order, and whether it would run
// apt-get update first.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <unistd.h>
#include <vector>

#include "tests/support/child_process.h"

namespace {

namespace fs = std::filesystem;
using namespace velm::test;

// The stream is a temporary, destroyed at the end of its statement, so the script is flushed and
// closed before it is made executable. A file still open for writing could not be executed.
void write_script(const fs::path& path, const std::string& body) {
  std::ofstream(path) << "#!/bin/sh\n" << body;
  fs::permissions(path, fs::perms::owner_all);
}

// A machine as the script sees it: the status dpkg reports for each package
// it knows, whether apt has package lists, and which of node and npm exist.
struct Machine {
  // The second string is the whole line, "Status: " included, and goes into the record unchanged.
  // A package with no entry gets dpkg's failure exit instead of a record.
  std::vector<std::pair<std::string, std::string>> status;  // package, Status line
  bool lists = true;
  std::vector<std::string> commands;  // node, npm
};

// Builds the machine under `dir` and runs the script with PATH naming its bin directory alone, so
// commands installed on the host are not found by name. The caller owns `dir` and gives each run a
// fresh one, since files of an earlier machine would otherwise still count.
ChildResult run_script(const Machine& machine, const std::vector<std::string>& arguments,
                       const TemporaryDirectory& dir) {
  const fs::path root = dir.path();
  fs::create_directories(root / "bin");
  fs::create_directories(root / "status");
  fs::create_directories(root / "lists");
  for (const auto& [package, status] : machine.status)
    std::ofstream(root / "status" / package) << "Package: " << package << "\n" << status << "\nVersion: 1\n";
  // Opening the stream is enough to create an empty file. Without lists the directory still exists
  // but holds nothing.
  if (machine.lists) std::ofstream(root / "lists" / "deb.debian.org_debian_dists_bookworm_main_binary-amd64_Packages");
  // exec replaces the shell once the record is found, so the message and exit 1 are reached only
  // when the option is not -s or the package has no file. cat needs its full path because PATH
  // does not lead to it.
  write_script(root / "bin/dpkg", "[ \"$1\" = -s ] && [ -f \"" + (root / "status").string() +
                                      "/$2\" ] && exec /bin/cat \"" + (root / "status").string() +
                                      "/$2\"\necho \"dpkg-query: package '$2' is not installed\" >&2\nexit 1\n");
  write_script(root / "bin/apt-config", "echo \"lists='" + (root / "lists").string() + "/'\"\n");
  for (const std::string& command : machine.commands) write_script(root / "bin" / command, "exit 0\n");

  // bash is named by its full path for the same reason.
  std::vector<std::string> argv = {"/bin/bash", SCRIPT, "--dry-run"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  ChildOptions options;
  options.environment = {{"PATH", (root / "bin").string()}};
  return run_child(argv, options);
}

const std::string installed = "Status: install ok installed";
// The expected text depends on who runs the tests: root gets the bare command, anyone else the
// sudo prefix. It must stay above `update`, which is initialized from it in declaration order.
const std::string as_root = geteuid() == 0 ? "" : "sudo ";
const std::string update = "+ " + as_root + "env DEBIAN_FRONTEND=noninteractive apt-get update -q\n";
// What the script prints when it installs `packages`, with `before` (the
// update, or nothing) between its notice and the install command.
std::string install(const std::string& packages, const std::string& before = "") {
  return "install-prerequisites: installing " + packages + "\n" + before + "+ " + as_root +
         "env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends " + packages + "\n";
}

struct Case {
  const char* name;
  Machine machine;
  std::vector<std::string> groups;
  std::string expected;
};

// Each machine reads as status, lists, commands. Missing lists call for an update only when
// something is to be installed: the first case expects one, while nothing_to_do also lacks lists
// and expects none. That last case passes no group and still expects the programs group to be
// reported.
std::vector<Case> cases() {
  return {
      {"fresh_root_updates_the_lists_first",
       {{}, false, {}},
       {"programs"},
       install("g++ cmake make libboost-dev", update)},
      {"only_what_dpkg_lacks",
       {{{"g++", installed}, {"cmake", installed}, {"make", installed}, {"tmux", installed}}, true, {}},
       {"tests"},
       install("libboost-dev libgtest-dev libbenchmark-dev groff-base lintian libxml2-utils librsvg2-bin")},
      {"removed_package_with_its_configuration_counts_as_missing",
       {{{"g++", installed},
         {"cmake", "Status: deinstall ok config-files"},
         {"make", installed},
         {"libboost-dev", installed}},
        true,
        {}},
       {"programs"},
       install("cmake")},
      {"node_and_npm_by_their_commands",
       {{{"emscripten", installed}, {"chromium", installed}}, true, {"node"}},
       {"browser"},
       install("npm")},
      {"groups_share_packages_once",
       {{}, true, {}},
       {"programs", "cross"},
       install("g++ cmake make libboost-dev g++-aarch64-linux-gnu qemu-user googletest")},
      {"nothing_to_do",
       {{{"g++", installed}, {"cmake", installed}, {"make", installed}, {"libboost-dev", installed}}, false, {}},
       {},
       "install-prerequisites: programs: everything is installed\n"},
  };
}

// GoogleTest finds this by argument-dependent lookup and shows the case name instead of the bytes
// of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class InstallPrerequisites : public testing::TestWithParam<Case> {};

// Standard output is compared whole, so an extra line or another package order fails.
TEST_P(InstallPrerequisites, PrintsTheCommandsItWouldRun) {
  TemporaryDirectory dir;
  const ChildResult r = run_script(GetParam().machine, GetParam().groups, dir);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, InstallPrerequisites, testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// "program" is one letter short of a real group, so accepting prefixes would fail here. Empty
// standard output shows that no command was announced before the refusal.
TEST(InstallPrerequisitesUsage, UnknownGroupOrOptionIsRefused) {
  for (const std::string bad : {"program", "--force"}) {
    TemporaryDirectory dir;
    const ChildResult r = run_script({}, {bad}, dir);
    EXPECT_EQ(r.exit_code, 2) << bad;
    EXPECT_EQ(r.out, "") << bad;
    EXPECT_NE(r.err.find("usage: tools/install-prerequisites"), std::string::npos) << bad;
  }
}

}  // namespace
