// SPDX-License-Identifier: MIT
// A file the run writes, on a scripted platform: how it is replaced, and
// every failure on the way, which must leave the old file as it was.
#include "programs/output_file.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "records/records.h"
#include "tests/support/scripted_platform.h"

namespace velm {
namespace {

using test::ScriptedFile;
using test::ScriptedPlatform;
using test::WriteStep;

const command_line::Program velm5{"velm5", true, "", ""};

// A platform with the old file p.svg (permissions 0640) and the record layer
// started on it, so that the break key has its handler.
struct Fixture {
  ScriptedPlatform system;
  records::Routine main_routine{"VELM5"};
  Fixture() {
    system.files["p.svg"] = {ScriptedFile::Kind::regular, "old", 0640, {}, false};
    records::start_records();
  }
  std::vector<std::string> paths() const {
    std::vector<std::string> all;
    for (const auto& [path, file] : system.files) all.push_back(path);
    return all;
  }
};

TEST(OutputFile, ReplacedWhenCompleteWithTheOldPermissions) {
  Fixture f;
  std::optional<OutputFile> file;
  ASSERT_EQ(ScriptedPlatform::run([&] { file.emplace(velm5, "plot", "p.svg"); }), std::nullopt);
  // The check made and removed the temporary; the old file is untouched.
  EXPECT_EQ(f.system.file_calls,
            (std::vector<std::string>{"create .p.svg.0.tmp", "close .p.svg.0.tmp", "remove .p.svg.0.tmp"}));
  EXPECT_EQ(f.system.files["p.svg"].bytes, "old");
  f.system.file_calls.clear();
  file->append("new ");
  file->append("text");
  ASSERT_EQ(ScriptedPlatform::run([&] { file->finish(); }), std::nullopt);
  EXPECT_EQ(f.system.file_calls,
            (std::vector<std::string>{"create .p.svg.0.tmp", "write .p.svg.0.tmp", "sync .p.svg.0.tmp",
                                      "close .p.svg.0.tmp", "rename .p.svg.0.tmp p.svg"}));
  EXPECT_EQ(f.paths(), std::vector<std::string>{"p.svg"});
  EXPECT_EQ(f.system.files["p.svg"].bytes, "new text");
  EXPECT_EQ(f.system.files["p.svg"].permissions, 0640);
  EXPECT_TRUE(f.system.files["p.svg"].synced);
}

// Each step of the replacement refused in turn, and the break key between
// the last write and the rename: the run ends, the temporary is removed,
// the old file stays.
TEST(OutputFile, FailureAtEveryStepKeepsTheOldFile) {
  const struct {
    const char* name;
    void (*script)(ScriptedPlatform&);
    int exit_code;
    const char* error;  // standard error
  } cases[] = {
      {"write refused after a short one",
       [](ScriptedPlatform& s) {
         s.file_plan = [](const test::WriteOffer& o) {
           return o.call == 1 ? WriteStep::at_most(2) : WriteStep::refused(ENOSPC);
         };
       },
       255, "\r\nvelm5: cannot write the plot file 'p.svg': No space left on device\r\n"},
      {"nothing taken", [](ScriptedPlatform& s) { s.file_plan = test::from_call(1, WriteStep::at_most(0)); }, 255,
       "\r\nvelm5: cannot write the plot file 'p.svg': nothing was written\r\n"},
      {"sync refused", [](ScriptedPlatform& s) { s.sync_error = EIO; }, 255,
       "\r\nvelm5: cannot write the plot file 'p.svg': Input/output error\r\n"},
      {"close refused", [](ScriptedPlatform& s) { s.close_error = EDQUOT; }, 255,
       "\r\nvelm5: cannot write the plot file 'p.svg': Disk quota exceeded\r\n"},
      {"rename refused", [](ScriptedPlatform& s) { s.rename_error = EACCES; }, 255,
       "\r\nvelm5: cannot write the plot file 'p.svg': Permission denied\r\n"},
      {"the temporary refused at the end", [](ScriptedPlatform& s) { s.create_error = EMFILE; }, 255,
       "\r\nvelm5: cannot write the plot file 'p.svg': Too many open files\r\n"},
      {"the break key before the rename", [](ScriptedPlatform& s) { s.before_rename = [&s] { s.press_break(); }; }, 254,
       "\r\nExecution terminated because of CTRL-BREAK\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    std::optional<OutputFile> file;
    ASSERT_EQ(ScriptedPlatform::run([&] { file.emplace(velm5, "plot", "p.svg"); }), std::nullopt);
    file->append("new text");
    c.script(f.system);
    EXPECT_EQ(ScriptedPlatform::run([&] { file->finish(); }), c.exit_code);
    EXPECT_EQ(f.system.error.bytes, c.error);
    EXPECT_EQ(f.paths(), std::vector<std::string>{"p.svg"}) << "the temporary is removed";
    EXPECT_EQ(f.system.files["p.svg"].bytes, "old");
    EXPECT_EQ(f.system.open_files, 0);
  }
}

// Links are followed to the file they name, relative to the link's folder;
// the temporary goes beside that file, and a name already taken is left
// alone.
TEST(OutputFile, LinksFollowedAndTakenNamesLeftAlone) {
  Fixture f;
  f.system.files["plots/now.svg"] = {ScriptedFile::Kind::symbolic_link, {}, 0777, "../data/p.svg", false};
  f.system.files["plots/../data/p.svg"] = {ScriptedFile::Kind::regular, "old", 0600, {}, false};
  f.system.files["plots/../data/.p.svg.0.tmp"] = {ScriptedFile::Kind::regular, "another's", 0600, {}, false};
  std::optional<OutputFile> file;
  ASSERT_EQ(ScriptedPlatform::run([&] { file.emplace(velm5, "plot", "plots/now.svg"); }), std::nullopt);
  file->append("new");
  ASSERT_EQ(ScriptedPlatform::run([&] { file->finish(); }), std::nullopt);
  EXPECT_EQ(f.system.files["plots/now.svg"].kind, ScriptedFile::Kind::symbolic_link);
  EXPECT_EQ(f.system.files["plots/../data/p.svg"].bytes, "new");
  EXPECT_EQ(f.system.files["plots/../data/p.svg"].permissions, 0600);
  EXPECT_EQ(f.system.files["plots/../data/.p.svg.0.tmp"].bytes, "another's");
  EXPECT_FALSE(f.system.files.contains("plots/../data/.p.svg.1.tmp"));
}

// What cannot be made ends the process before the run with code 2: a chain
// of links without end, a temporary the folder refuses, a device that does
// not open.
TEST(OutputFile, ThatCannotBeMadeStopsBeforeTheRun) {
  const struct {
    const char* path;
    void (*script)(ScriptedPlatform&);
    const char* error;
  } cases[] = {
      {"loop.svg",
       [](ScriptedPlatform& s) {
         s.files["loop.svg"] = {ScriptedFile::Kind::symbolic_link, {}, 0777, "loop.svg"};
       },
       "velm5: cannot create the plot file 'loop.svg': Too many levels of symbolic links\n"},
      {"p.svg", [](ScriptedPlatform& s) { s.create_error = EACCES; },
       "velm5: cannot create the plot file 'p.svg': Permission denied\n"},
      {"dangling\n.svg",
       [](ScriptedPlatform& s) {
         s.files["dangling\n.svg"] = {ScriptedFile::Kind::symbolic_link, {}, 0777, "/dev/x"};
         s.create_error = EACCES;
       },
       "velm5: cannot create the plot file 'dangling\\012.svg': Permission denied\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    Fixture f;
    c.script(f.system);
    const std::vector<std::string> before = f.paths();
    EXPECT_EQ(ScriptedPlatform::run([&] { OutputFile file(velm5, "plot", c.path); }), 2);
    EXPECT_EQ(f.system.error.bytes, c.error);
    EXPECT_EQ(f.system.output.bytes, "");
    EXPECT_EQ(f.paths(), before);
    EXPECT_EQ(f.system.open_files, 0);
  }
}

// Not a regular file (a FIFO, a device): opened before the run, written in
// place at the end, nothing created or renamed.
TEST(OutputFile, OtherFilesWrittenInPlace) {
  Fixture f;
  f.system.files["/dev/plotter"] = {ScriptedFile::Kind::other, {}, 0666, {}, false};
  std::optional<OutputFile> file;
  ASSERT_EQ(ScriptedPlatform::run([&] { file.emplace(velm5, "plot", "/dev/plotter"); }), std::nullopt);
  EXPECT_EQ(f.system.open_files, 1);
  file->append("picture");
  ASSERT_EQ(ScriptedPlatform::run([&] { file->finish(); }), std::nullopt);
  EXPECT_EQ(f.system.file_calls,
            (std::vector<std::string>{"open /dev/plotter", "write /dev/plotter", "close /dev/plotter"}));
  EXPECT_EQ(f.system.files["/dev/plotter"].bytes, "picture");
  EXPECT_EQ(f.system.open_files, 0);
}

}  // namespace
}  // namespace velm
