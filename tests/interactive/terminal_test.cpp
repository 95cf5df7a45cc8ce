// SPDX-License-Identifier: MIT
// VELM3 in a real terminal: a tmux server on a private socket runs it in a
// pseudo-terminal, the test types the answers and reads the screen back, as a
// user sees it (the terminal's own echo of the typed lines included).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <unistd.h>
#include <vector>

#include "tests/interactive/shell_line.h"
#include "tests/support/child_process.h"

namespace {

using namespace velm::test;

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    line.erase(line.find_last_not_of(' ') + 1);
    lines.push_back(line);
  }
  return lines;
}

// One detached tmux session, 100 x 50, that runs `script` with /bin/sh on a
// server of its own; the server is killed when the object goes, whatever the
// test's outcome.
class Terminal {
 public:
  Terminal(std::string tmux, const std::string& script)
      : tmux_(std::move(tmux)), socket_("velm-test-" + std::to_string(getpid()) + "-" + std::to_string(++count_)) {
    started_ =
        command({"new-session", "-d", "-s", "velm", "-x", "100", "-y", "50", "/bin/sh", "-c", script}).exit_code == 0;
  }
  ~Terminal() {
    command({"kill-server"});
    // The server leaves its socket behind.
    const char* tmpdir = std::getenv("TMUX_TMPDIR");
    const std::string dir = tmpdir && *tmpdir ? tmpdir : "/tmp";
    unlink((dir + "/tmux-" + std::to_string(getuid()) + "/" + socket_).c_str());
  }
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  bool started() const { return started_; }

  std::vector<std::string> screen() { return lines_of(command({"capture-pane", "-p", "-t", "velm"}).out); }

  // Waits until the line under the cursor reads `prompt` (trailing blanks
  // aside), then types `keys`. Returns false after ten seconds without it.
  bool answer(std::string_view prompt, const std::vector<std::string>& keys) {
    if (!poll([&] {
          const std::vector<std::string> shown = screen();
          const std::size_t row =
              std::size_t(std::atoi(command({"display-message", "-p", "-t", "velm", "#{cursor_y}"}).out.c_str()));
          return row < shown.size() && shown[row] == prompt;
        }))
      return false;
    std::vector<std::string> send = {"send-keys", "-t", "velm", "--"};
    send.insert(send.end(), keys.begin(), keys.end());
    return command(send).exit_code == 0;
  }

  // Waits until some line of the screen begins with `text`.
  bool shows(std::string_view text) {
    return poll([&] {
      for (const std::string& line : screen())
        if (line.starts_with(text)) return true;
      return false;
    });
  }

 private:
  ChildResult command(std::vector<std::string> words) {
    words.insert(words.begin(), {tmux_, "-L", socket_, "-f", "/dev/null"});
    ChildOptions options;
    options.environment = {{"TMUX", std::nullopt}};
    options.timeout_ms = 10'000;
    return run_child(words, options);
  }

  template <class Condition>
  static bool poll(Condition done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }

  static inline int count_ = 0;
  std::string tmux_;
  std::string socket_;
  bool started_ = false;
};

// The program under a shell that reports its exit code. The shell catches
// the break key itself, so that it lives on to say how the program ended;
// the program gets the default disposition back when it is started.
std::string session_script() {
  return std::string("trap : INT;") + shell_line(program_command("velm3")) + "; echo EXIT=$?; exec sleep 120";
}

class Velm3Terminal : public testing::Test {
 protected:
  void SetUp() override {
    tmux_ = find_on_path("tmux");
    if (tmux_.empty()) GTEST_SKIP() << "tmux is not installed (Debian's tmux)";
  }
  std::string tmux_;
};

TEST_F(Velm3Terminal, ShowsPromptsEchoAndSolution) {
  Terminal t(tmux_, session_script());
  ASSERT_TRUE(t.started());
  const std::pair<const char*, const char*> session[] = {
      {"HOW MANY EQUATIONS?", "2"},
      {"   1:", "1"},
      {"   2:", "1"},
      {"  C:", "3"},
      {"   1:", "1"},
      {"   2:", "-1"},
      {"  C:", "1"},
      {" EVALUATE MORE?  <ENTER Y OR N >", "n"},
  };
  for (const auto& [prompt, reply] : session) ASSERT_TRUE(t.answer(prompt, {reply, "Enter"})) << prompt;
  ASSERT_TRUE(t.shows("EXIT="));
  std::vector<std::string> shown = t.screen();
  ASSERT_GE(shown.size(), 25u);
  // The date: ten digits on the second line, the first is left empty by the
  // record's line end.
  EXPECT_EQ(shown[1].size(), 10u);
  EXPECT_EQ(shown[1].find_first_not_of("0123456789"), std::string::npos) << shown[1];
  shown[1] = "DATE";
  shown.resize(25);
  // Each coefficient prompt returns to the start of the line that the typed
  // answer's Enter has opened, so the prompts stand one under the other.
  const std::vector<std::string> expected = {
      "",
      "DATE",
      " SIMULTANEOUS SOLUTION BY GAUSS-JORDAN ELIMINATION",
      "HOW MANY EQUATIONS?  2",
      "",
      " EQUATION   1",
      "   1: 1",
      "   2: 1",
      "  C: 3",
      "",
      " EQUATION   2",
      "   1: 1",
      "   2: -1",
      "  C: 1",
      "",
      " 1.0000E+00  1.0000E+00  3.0000E+00",
      " 1.0000E+00 -1.0000E+00  1.0000E+00",
      "    SOLUTION",
      " 2.0000E+00  1.0000E+00",
      " EVALUATE MORE?  <ENTER Y OR N >   n",
      "",
      "Execution terminated : END VELM3 PROGRAM",
      "",
      "EXIT=1",
      "",
  };
  EXPECT_EQ(shown, expected);
}

TEST_F(Velm3Terminal, BreakKeyAtAPromptEndsTheRun) {
  Terminal t(tmux_, session_script());
  ASSERT_TRUE(t.started());
  ASSERT_TRUE(t.answer("HOW MANY EQUATIONS?", {"3", "Enter"}));
  ASSERT_TRUE(t.answer("   1:", {"C-c"}));
  ASSERT_TRUE(t.shows("EXIT="));
  std::vector<std::string> shown = t.screen();
  ASSERT_GE(shown.size(), 10u);
  // The terminal echoes the key itself (as ^C) behind the prompt.
  EXPECT_TRUE(shown[6].starts_with("   1:")) << shown[6];
  EXPECT_EQ(shown[7], "Execution terminated because of CTRL-BREAK");
  EXPECT_EQ(shown[8], "");
  EXPECT_EQ(shown[9], "EXIT=254");
}

}  // namespace
