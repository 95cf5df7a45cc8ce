#include "tests/faults/faults_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace velm::faults {

std::string catalogue_message(int error) {
  std::ifstream in(MESSAGES_FILE);
  EXPECT_TRUE(in.good()) << "cannot read " << MESSAGES_FILE;
  const std::string key = std::to_string(error) + " ";
  for (std::string line; std::getline(in, line);)
    if (line.starts_with(key)) return line.substr(key.size());
  return {};
}

namespace {

std::string name8(std::string_view name) {
  std::string padded(name);
  padded.resize(8, ' ');
  return padded;
}

}  // namespace

std::string failure_report(int statement, std::string_view routine, int error, Caller caller) {
  std::string report = "\r\nError at line " + std::to_string(statement) + " in " + name8(routine) +
                       "  Error number " + std::to_string(error) + "\r\n      " + catalogue_message(error) + "\r\n";
  if (!caller.name.empty()) {
    char site[8];
    std::snprintf(site, sizeof site, "%05X", unsigned(caller.site));
    report += "Called at " + name8(caller.name) + " + 0x" + site + "\r\n";
  }
  return report;
}

std::string stop_line(std::string_view text) { return "\r\nExecution terminated : " + std::string(text) + "\r\n"; }

const std::vector<Session>& sessions() {
  static const std::vector<Session> all = [] {
    // VELM3: a repeated question for N, a system with a solution, a singular
    // one, and N = 1 to end.
    Session velm3{"velm3", "VELM3", 0x00010, {}, "END VELM3 PROGRAM"};
    auto n3 = [&](const char* line) { velm3.answers.push_back({line, 114, "INPUT"}); };
    auto a3 = [&](const char* line) { velm3.answers.push_back({line, 122, "INPUT"}); };
    auto c3 = [&](const char* line) { velm3.answers.push_back({line, 125, "INPUT"}); };
    auto more3 = [&](const char* line) { velm3.answers.push_back({line, 68, "VELM3"}); };
    n3("9"), n3("2"), a3("2"), a3("1"), c3("3"), a3("1"), a3("1"), c3("2"), more3("y");
    n3("2"), a3("1"), a3("1"), c3("1"), a3("2"), a3("2"), c3("2"), more3("Y");
    n3("1");

    // VELM4: repeated questions for N and for M, two constant vectors, the
    // inverse (an empty line for M), a singular system, and "n" to end.
    Session velm4{"velm4", "VELM4", 0x00010, {}, "END VELM4 PROGRAM"};
    auto n4 = [&](const char* line) { velm4.answers.push_back({line, 119, "INPUT"}); };
    auto m4 = [&](const char* line) { velm4.answers.push_back({line, 124, "INPUT"}); };
    auto a4 = [&](const char* line) { velm4.answers.push_back({line, 131, "INPUT"}); };
    auto c4 = [&](const char* line) { velm4.answers.push_back({line, 136, "INPUT"}); };
    auto more4 = [&](const char* line) { velm4.answers.push_back({line, 72, "VELM4"}); };
    n4("9"), n4("2"), m4("4"), m4("-1"), m4("2");
    a4("2"), a4("1"), c4("3"), c4("1"), a4("1"), a4("1"), c4("2"), c4("0"), more4("y");
    n4("2"), m4(""), a4("2"), a4("1"), a4("1"), a4("1"), more4("Y");
    n4("2"), m4("1"), a4("1"), a4("1"), c4("1"), a4("2"), a4("2"), c4("2"), more4("n");
    return std::vector<Session>{velm3, velm4};
  }();
  return all;
}

std::string typed(const Session& session, std::size_t count) {
  std::string input;
  for (std::size_t i = 0; i < count; ++i) input += session.answers[i].line + "\r\n";
  return input;
}

std::string report_at(const Session& session, std::size_t index, int error) {
  const Answer& a = session.answers[index];
  Caller caller;
  if (a.routine == "INPUT") caller = {session.main_routine, session.input_site};
  return failure_report(a.statement, a.routine, error, caller);
}

test::ChildOptions with_catalogue() {
  test::ChildOptions options;
  options.environment = {{"VELM_MESSAGES", std::string(MESSAGES_FILE)}};
  return options;
}

test::ChildResult break_at_prompt(const std::vector<std::string>& argv, const std::string& input,
                                  std::size_t shown, int timeout_ms) {
  test::ChildResult result;
  int in[2], out[2], err[2];
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return result;
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const std::string catalogue = std::string("VELM_MESSAGES=") + MESSAGES_FILE;
  pid_t pid = fork();
  if (pid == 0) {
    signal(SIGINT, SIG_DFL);
    signal(SIGPIPE, SIG_DFL);
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    putenv(const_cast<char*>(catalogue.c_str()));
    execv(args[0], args.data());
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  close(err[1]);
  // The answers fit in the pipe: the write does not wait for the program.
  if (write(in[1], input.data(), input.size()) != ssize_t(input.size())) ADD_FAILURE() << "input not written";

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  bool interrupted = false;
  int from[2] = {out[0], err[0]};
  while (from[0] >= 0 || from[1] >= 0) {
    if (!interrupted && result.out.size() >= shown) {
      kill(pid, SIGINT);
      interrupted = true;
    }
    pollfd fds[2];
    nfds_t n = 0;
    for (int fd : from)
      if (fd >= 0) fds[n++] = {fd, POLLIN, 0};
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      result.timed_out = true;
      kill(pid, SIGKILL);
      break;
    }
    if (poll(fds, n, int(left.count())) < 0 && errno != EINTR) break;
    for (nfds_t i = 0; i < n; ++i) {
      if (fds[i].revents == 0) continue;
      char block[4096];
      ssize_t got = read(fds[i].fd, block, sizeof block);
      const bool is_out = fds[i].fd == from[0];
      if (got > 0) {
        (is_out ? result.out : result.err).append(block, std::size_t(got));
      } else if (got == 0 || errno != EINTR) {
        close(fds[i].fd);
        from[is_out ? 0 : 1] = -1;
      }
    }
  }
  for (int fd : from)
    if (fd >= 0) close(fd);
  close(in[1]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

}  // namespace velm::faults
