#include "tests/support/child_process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <signal.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#ifndef VELM_EMULATOR
#define VELM_EMULATOR ""
#endif

namespace velm::test {
namespace {

void set_cloexec(int fd) { fcntl(fd, F_SETFD, FD_CLOEXEC); }

// A temporary regular file holding `bytes`, opened for reading at offset 0.
int input_file(const std::string& bytes) {
  char name[] = "/tmp/velm-input-XXXXXX";
  int fd = mkstemp(name);
  if (fd < 0) return -1;
  unlink(name);
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) break;
    done += std::size_t(n);
  }
  lseek(fd, 0, SEEK_SET);
  return fd;
}

std::string rest_of(int fd) {
  std::string rest;
  char block[4096];
  ssize_t n;
  while ((n = read(fd, block, sizeof block)) > 0) rest.append(block, std::size_t(n));
  return rest;
}

}  // namespace

ChildResult run_child(const std::vector<std::string>& argv, const ChildOptions& options) {
  ChildResult result;
  int in_pipe[2] = {-1, -1}, out_pipe[2] = {-1, -1}, err_pipe[2] = {-1, -1};
  int in_file = -1, out_file = -1;
  if (options.input_kind == InputKind::pipe) {
    if (pipe(in_pipe) != 0) return result;
  } else {
    in_file = input_file(options.input);
  }
  if (options.output_kind == OutputKind::file) {
    out_file = open(options.output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  } else if (pipe(out_pipe) != 0) {
    return result;
  }
  if (pipe(err_pipe) != 0) return result;
  if (options.output_kind == OutputKind::reader_gone) {
    close(out_pipe[0]);
    out_pipe[0] = -1;
  }
  for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]})
    if (fd >= 0) set_cloexec(fd);

  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  pid_t pid = fork();
  if (pid == 0) {
    signal(SIGPIPE, SIG_DFL);
    signal(SIGINT, SIG_DFL);
    dup2(in_file >= 0 ? in_file : in_pipe[0], 0);
    dup2(out_file >= 0 ? out_file : out_pipe[1], 1);
    dup2(err_pipe[1], 2);
    for (const auto& [name, value] : options.environment) {
      if (value) setenv(name.c_str(), value->c_str(), 1);
      else unsetenv(name.c_str());
    }
    execv(args[0], args.data());
    _exit(127);
  }
  if (in_pipe[0] >= 0) close(in_pipe[0]);
  if (out_pipe[1] >= 0) close(out_pipe[1]);
  close(err_pipe[1]);
  if (out_file >= 0) close(out_file);

  std::size_t input_sent = 0;
  int to_child = in_pipe[1];
  const bool keep_open = options.interrupt_after_ms >= 0;
  const auto started = std::chrono::steady_clock::now();
  bool interrupted = false;
  if (to_child >= 0 && options.input.empty() && !keep_open) {
    close(to_child);
    to_child = -1;
  }
  if (to_child >= 0) fcntl(to_child, F_SETFL, O_NONBLOCK);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(options.timeout_ms);
  int from_out = out_pipe[0], from_err = err_pipe[0];
  while (from_out >= 0 || from_err >= 0) {
    pollfd fds[3];
    int n = 0;
    if (from_out >= 0) fds[n++] = {from_out, POLLIN, 0};
    if (from_err >= 0) fds[n++] = {from_err, POLLIN, 0};
    if (to_child >= 0 && input_sent < options.input.size()) fds[n++] = {to_child, POLLOUT, 0};
    auto now = std::chrono::steady_clock::now();
    if (keep_open && !interrupted && now - started >= std::chrono::milliseconds(options.interrupt_after_ms)) {
      kill(pid, SIGINT);
      interrupted = true;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
    if (keep_open && !interrupted) left = std::min(left, std::chrono::milliseconds(10));
    if (left.count() <= 0 && now >= deadline) {
      result.timed_out = true;
      kill(pid, SIGKILL);
      break;
    }
    if (poll(fds, nfds_t(n), int(left.count())) < 0 && errno != EINTR) break;
    for (int i = 0; i < n; ++i) {
      if (fds[i].revents == 0) continue;
      if (fds[i].fd == to_child) {
        ssize_t w = write(to_child, options.input.data() + input_sent, options.input.size() - input_sent);
        if (w > 0) input_sent += std::size_t(w);
        if (w < 0 && errno != EAGAIN) input_sent = options.input.size();
        if (input_sent == options.input.size() && !keep_open) {
          close(to_child);
          to_child = -1;
        }
        continue;
      }
      char block[4096];
      ssize_t r = read(fds[i].fd, block, sizeof block);
      std::string& sink = fds[i].fd == from_out ? result.out : result.err;
      if (r > 0) {
        sink.append(block, std::size_t(r));
      } else if (r == 0 || errno != EINTR) {
        close(fds[i].fd);
        (fds[i].fd == from_out ? from_out : from_err) = -1;
      }
    }
  }
  for (int fd : {to_child, from_out, from_err})
    if (fd >= 0) close(fd);
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  if (in_file >= 0) {
    result.unread_input = rest_of(in_file);
    close(in_file);
  }
  return result;
}

std::string program_path(std::string_view name) { return std::string(VELM_BIN_DIR) + "/" + std::string(name); }

std::vector<std::string> executable_command(const std::string& path) {
  // Under an emulator a missing program would look like an ordinary exit.
  EXPECT_EQ(access(path.c_str(), X_OK), 0) << path << " is not there";
  std::vector<std::string> argv;
  std::istringstream emulator{std::string(VELM_EMULATOR)};
  for (std::string word; emulator >> word;) argv.push_back(word);
  argv.push_back(path);
  return argv;
}

std::vector<std::string> program_command(std::string_view name) { return executable_command(program_path(name)); }

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in.good()) << "cannot read " << path;
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

bool mask_date(std::string& out) {
  if (out.size() < 12 || out.compare(0, 2, "\r\n") != 0) return false;
  for (std::size_t i = 2; i < 12; ++i)
    if (out[i] < '0' || out[i] > '9') return false;
  out.replace(2, 10, "DDDDDDDDDD");
  return true;
}

std::string visible(std::string_view bytes) {
  std::string shown;
  for (unsigned char c : bytes) {
    if (c == '\r') shown += "\\r";
    else if (c == '\n') shown += "\\n\n";
    else if (c == '\f') shown += "\\f";
    else if (c < 32 || c >= 127) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      shown += hex;
    } else shown += char(c);
  }
  return shown;
}

}  // namespace velm::test
