// SPDX-License-Identifier: MIT
// VELM5's plot file on the real system when the run around it goes wrong: a
// closed standard stream, output refused, the break key, a file-size limit,
// a symbolic link, a FIFO that waits for its reader.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/faults/faults_support.h"

namespace {

using namespace velm::faults;
using velm::test::ChildOptions;
using velm::test::ChildResult;
using velm::test::OutputKind;
using velm::test::TemporaryDirectory;
using velm::test::visible;

constexpr int date_statement = 46;  // VELM5's first record

ChildResult velm5(std::vector<std::string> arguments, ChildOptions options) {
  std::vector<std::string> command = velm::test::program_command("velm5");
  command.insert(command.end(), arguments.begin(), arguments.end());
  return velm::test::run_child(command, options);
}

// The names in `folder`, to show that no temporary is left behind.
std::vector<std::string> names_in(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

void write_text(const std::string& path, const std::string& text) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0) << path;
  ASSERT_EQ(write(fd, text.data(), text.size()), ssize_t(text.size()));
  close(fd);
}

// A closed standard output stays closed: the plot file does not take its
// descriptor, and the run fails at its first record as it does without
// --plot, whether standard error is there to say so or not.
TEST(PlotFile, ClosedStandardStreamsStayClosed) {
  for (const bool error_closed : {false, true}) {
    SCOPED_TRACE(error_closed ? "standard error closed too" : "standard output closed");
    TemporaryDirectory folder;
    const std::string plot = folder.path() + "/p.svg";
    ChildOptions options = with_catalogue();
    options.output_kind = OutputKind::closed;
    options.error_closed = error_closed;
    const ChildResult r = velm5({"--plot", plot}, options);
    EXPECT_EQ(r.exit_code, 255);
    if (!error_closed) {
      EXPECT_EQ(visible(r.err), visible(failure_report(date_statement, "VELM5", 3032)));
    }
    EXPECT_TRUE(names_in(folder.path()).empty()) << "the run failed: no plot, no temporary";
  }
}

// Every end of the run before the plot is complete leaves the old file as it
// was and no temporary beside it: refused output, the break key in the
// middle of the run, a file-size limit that the plot passes.
TEST(PlotFile, FailedRunKeepsTheOldFile) {
  const struct {
    const char* name;
    OutputKind output;
    std::size_t interrupt_when_shown;
    long file_size_limit;
    int exit_code;
    const char* error_ending;
  } cases[] = {
      {"standard output full", OutputKind::file, std::string::npos, -1, 255, "\r\n"},
      {"the break key during the run", OutputKind::capture, 2000, -1, 254, "CTRL-BREAK\r\n"},
      {"a file-size limit of 4096 bytes", OutputKind::capture, std::string::npos, 4096, 255,
       "p.svg': File too large\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TemporaryDirectory folder;
    const std::string plot = folder.path() + "/p.svg";
    write_text(plot, "old\n");
    ChildOptions options = with_catalogue();
    options.output_kind = c.output;
    options.output_path = "/dev/full";
    options.interrupt_when_shown = c.interrupt_when_shown;
    options.file_size_limit = c.file_size_limit;
    const ChildResult r = velm5({"--accuracy", "--plot", plot}, options);
    EXPECT_EQ(r.exit_code, c.exit_code);
    EXPECT_TRUE(r.err.ends_with(c.error_ending)) << visible(r.err);
    EXPECT_EQ(velm::test::read_file(plot), "old\n");
    EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"p.svg"});
  }
}

// A symbolic link is followed: the file it names is replaced, with its
// permission bits, and the link stays a link.
TEST(PlotFile, LinkedFileReplacedWithItsPermissions) {
  TemporaryDirectory folder;
  const std::string real = folder.path() + "/real.svg", link = folder.path() + "/link.svg";
  write_text(real, "old\n");
  ASSERT_EQ(chmod(real.c_str(), 0604), 0);
  ASSERT_EQ(symlink("real.svg", link.c_str()), 0);
  const ChildResult r = velm5({"--plot", link}, with_catalogue());
  EXPECT_EQ(r.exit_code, 1) << visible(r.err);
  struct stat status {};
  ASSERT_EQ(lstat(link.c_str(), &status), 0);
  EXPECT_TRUE(S_ISLNK(status.st_mode));
  ASSERT_EQ(stat(real.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0604u);
  EXPECT_TRUE(velm::test::read_file(real).starts_with("<?xml")) << "the plot replaced the old text";
  EXPECT_EQ(names_in(folder.path()), (std::vector<std::string>{"link.svg", "real.svg"}));
}

// /dev/stdout on a pipe: a link whose text names no file; the system's own
// resolution finds the pipe, which takes the picture directly.
TEST(PlotFile, StandardOutputAsThePlotFile) {
  const ChildResult r = velm5({"--plot", "/dev/stdout"}, with_catalogue());
  EXPECT_EQ(r.exit_code, 1) << visible(r.err);
  EXPECT_NE(r.out.find("\r\n\r\n<?xml"), std::string::npos) << "the picture after the classic output";
  EXPECT_TRUE(r.out.ends_with("</svg>\n\r\n"));
}

// A folder that cannot take the temporary fails before the run.
TEST(PlotFile, FolderThatCannotTakeTheFileStopsBeforeTheRun) {
  TemporaryDirectory folder;
  const std::string not_a_folder = folder.path() + "/file";
  write_text(not_a_folder, "");
  const ChildResult r = velm5({"--plot", not_a_folder + "/p.svg"}, with_catalogue());
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "velm5: cannot create the plot file '" + not_a_folder + "/p.svg': Not a directory\n");
}

// A FIFO is written as it is. Opening it waits for a reader; the break key
// there ends the run as it does anywhere else in it, with code 254.
TEST(PlotFile, FifoWrittenDirectlyAndTheBreakKeyWhileItWaits) {
  TemporaryDirectory folder;
  const std::string fifo = folder.path() + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

  ChildOptions waiting = with_catalogue();
  waiting.interrupt_after_ms = 300;
  waiting.timeout_ms = 10'000;
  const ChildResult broken = velm5({"--plot", fifo}, waiting);
  EXPECT_EQ(broken.signal, 0);
  EXPECT_EQ(broken.exit_code, 254);
  EXPECT_EQ(visible(broken.err), visible(break_message));
  EXPECT_EQ(broken.out, "");

  // With a reader there (the picture fits in the FIFO's buffer).
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  const ChildResult r = velm5({"--plot", fifo}, with_catalogue());
  EXPECT_EQ(r.exit_code, 1) << visible(r.err);
  std::string svg(1 << 16, '\0');
  const ssize_t n = read(reader, svg.data(), svg.size());
  close(reader);
  ASSERT_GT(n, 0);
  svg.resize(std::size_t(n));
  EXPECT_TRUE(svg.starts_with("<?xml")) << svg.substr(0, 40);
  EXPECT_TRUE(svg.ends_with("</svg>\n")) << "the whole picture";
  EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"fifo"});
}

}  // namespace
