// SPDX-License-Identifier: MIT
#include "tests/support/child_process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <signal.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#ifndef VELM_EMULATOR
// executable_command splits this into words and puts them before the program's path; with no words
// the program is run directly.
#define VELM_EMULATOR ""
#endif

namespace velm::test {
namespace {

using Clock = std::chrono::steady_clock;

// Resetting the variable to -1 makes a second call on it do nothing, and lets run_child use a
// negative descriptor to mean that a stream is finished.
void close_fd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// Both ends are close-on-exec, so the program gets only the copies that dup2 places on 0, 1 and 2.
// If it inherited the write end of its own input, it would never see the end of that input. There
// is no destructor: whoever makes a pipe must close it.
struct Pipe {
  int read = -1, write = -1;
  bool make() {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return false;
    read = ends[0];
    write = ends[1];
    return true;
  }
  void close_both() {
    close_fd(read);
    close_fd(write);
  }
};

// The flag belongs to the open pipe or file and not to one descriptor, so setting it before the
// fork also changes how the child's copy behaves.
void set_nonblocking(int fd, bool on) {
  const int flags = fcntl(fd, F_GETFL);
  fcntl(fd, F_SETFL, on ? flags | O_NONBLOCK : flags & ~O_NONBLOCK);
}

// A pipe of the smallest capacity, filled so that the next write blocks.
bool stalled_pipe(Pipe& p) {
  if (!p.make()) return false;
  fcntl(p.write, F_SETPIPE_SZ, 4096);
  // While the pipe is being filled, a full pipe must make write fail and end the loop instead of
  // blocking the test. Blocking mode is restored afterwards so that the child is the one that
  // stalls. With a capacity of 4096 bytes, eight blocks of 512 leave no room at all.
  set_nonblocking(p.write, true);
  const char block[512] = {};
  while (write(p.write, block, sizeof block) > 0) {
  }
  set_nonblocking(p.write, false);
  return true;
}

// One write may take only part of the bytes, so the loop drops what was taken and goes on. An
// error ends it silently, and the caller is not told.
void write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n <= 0) break;
    bytes.remove_prefix(std::size_t(n));
  }
}

// A temporary regular file holding `bytes`, opened for reading and writing
// at offset 0, and already unlinked.
int temporary_file(const std::string& bytes) {
  std::string name = temporary_directory() + "/velm-file-XXXXXX";
  const int fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return -1;
  // The open descriptor keeps the file alive without its name, so it vanishes by itself once the
  // last descriptor is closed.
  unlink(name.c_str());
  write_all(fd, bytes);
  lseek(fd, 0, SEEK_SET);
  return fd;
}

// Reads from the current offset, not from the start. A descriptor shared with a child stands where
// the child left it.
std::string rest_of(int fd) {
  std::string rest;
  char block[4096];
  ssize_t n;
  while ((n = read(fd, block, sizeof block)) > 0) rest.append(block, std::size_t(n));
  return rest;
}

// The child's side: its streams, signals and limits, then the program.
[[noreturn]] void start_program(const std::vector<std::string>& argv, const ChildOptions& options, int in, int out,
                                int err) {
  // run_child ignores SIGPIPE, and ignored signals stay ignored across exec, so the default must
  // be put back for the program to start as it would from a shell.
  signal(SIGPIPE, SIG_DFL);
  signal(SIGINT, options.break_ignored ? SIG_IGN : SIG_DFL);
  if (options.file_size_limit >= 0) {
    const rlimit limit{rlim_t(options.file_size_limit), rlim_t(options.file_size_limit)};
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  // The copies made by dup2 are not close-on-exec, so they survive into the program while the
  // originals are closed. A negative out or err means that the program must start without that
  // stream.
  dup2(in, 0);
  if (out >= 0) dup2(out, 1);
  else close(1);
  if (err >= 0) dup2(err, 2);
  else close(2);
  // An entry without a value removes the variable. This runs after the fork, so only the child's
  // environment changes.
  for (const auto& [name, value] : options.environment) {
    if (value) setenv(name.c_str(), value->c_str(), 1);
    else unsetenv(name.c_str());
  }
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  // execv does not search PATH, so the first word must be a path to the program or emulator.
  execv(args[0], args.data());
  // _exit skips the exit handlers and the output buffers copied from the test process, which would
  // otherwise be run or written a second time.
  _exit(127);
}

// A pseudo-terminal in raw mode: bytes pass one by one, without line editing.
bool open_raw_terminal(int& master, int& slave) {
  master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return false;
  slave = open(ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave < 0) return false;
  termios raw{};
  tcgetattr(slave, &raw);
  cfmakeraw(&raw);
  return tcsetattr(slave, TCSANOW, &raw) == 0;
}

int elapsed_ms(Clock::time_point since) {
  return int(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

}  // namespace

// An empty entry in PATH stands for the current directory: with /a::/b the candidates are /a/name,
// ./name and /b/name. The result is empty when none can be executed.
std::string find_on_path(std::string_view name) {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path ? path : "/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    const std::string candidate = (dir.empty() ? "." : dir) + "/" + std::string(name);
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

std::string temporary_directory() {
  const char* dir = std::getenv("TMPDIR");
  return dir != nullptr && *dir != '\0' ? dir : "/tmp";
}

// On failure path_ stays empty, which tells the destructor that there is nothing to remove.
TemporaryDirectory::TemporaryDirectory() {
  std::string name = temporary_directory() + "/velm-test-XXXXXX";
  if (mkdtemp(name.data()) == nullptr) ADD_FAILURE() << "cannot make a directory in " << temporary_directory();
  else path_ = name;
}

// The error_code form reports a failed removal through its argument and not by an exception, which
// must not leave a destructor.
TemporaryDirectory::~TemporaryDirectory() {
  std::error_code ignored;
  if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

// Sets up the three streams, forks, and then serves input, output, the interrupt, the hang-up and
// the deadline in a single loop, so that neither side can block the other on a full pipe. If a
// pipe or terminal cannot be made, the result comes back as it was initialised and no child is
// started.
ChildResult run_child(const std::vector<std::string>& argv, const ChildOptions& options) {
  // Input that a child no longer reads must not end the test.
  signal(SIGPIPE, SIG_IGN);
  ChildResult result;
  const bool interrupting = options.interrupt_after_ms >= 0 || options.interrupt_when_shown != std::string::npos;
  // A child waiting at a prompt would meet the end of its input if the pipe were closed, and would
  // end before the interrupt arrived.
  const bool keep_open = options.keep_input_open || interrupting;

  // Standard input.
  Pipe in;
  int in_fd = -1;
  int terminal = -1;  // the terminal's master side
  switch (options.input_kind) {
    case InputKind::pipe:
      if (!in.make()) return result;
      in_fd = in.read;
      break;
    case InputKind::file: in_fd = temporary_file(options.input); break;
    case InputKind::path: in_fd = open(options.input_path.c_str(), O_RDONLY | O_CLOEXEC); break;
    case InputKind::terminal_hung_up:
      if (!open_raw_terminal(terminal, in_fd)) return result;
      write_all(terminal, options.input);
      break;
  }
  // Standard output and standard error.
  Pipe out, err;
  int out_file = -1;
  switch (options.output_kind) {
    case OutputKind::capture:
    case OutputKind::reader_gone:
      if (!out.make()) return result;
      if (options.output_pipe_size != 0) fcntl(out.write, F_SETPIPE_SZ, int(options.output_pipe_size));
      if (options.output_nonblocking) set_nonblocking(out.write, true);
      // Closed before the fork, so there is no reader even for the child's first write.
      if (options.output_kind == OutputKind::reader_gone) close_fd(out.read);
      break;
    case OutputKind::file:
      out_file = options.output_path.empty()
                     ? temporary_file("")
                     : open(options.output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      break;
    case OutputKind::stalled:
      if (!stalled_pipe(out)) return result;
      break;
    case OutputKind::closed: break;
  }
  if (!options.error_closed && !(options.error_stalled ? stalled_pipe(err) : err.make())) return result;

  const pid_t pid = fork();
  if (pid == 0) start_program(argv, options, in_fd, out_file >= 0 ? out_file : out.write, err.write);
  // The parent keeps a file input open, to read what the child left of it.
  if (options.input_kind == InputKind::path || options.input_kind == InputKind::terminal_hung_up) close_fd(in_fd);
  close_fd(in.read);
  // The parent must give up its own write ends, or the reads below would never reach the end of
  // the stream and the loop would run until the deadline.
  close_fd(out.write);
  close_fd(err.write);

  const auto started = Clock::now();
  const auto deadline = started + std::chrono::milliseconds(options.timeout_ms);
  Clock::time_point interrupted_at;
  std::size_t input_sent = 0;
  int to_child = in.write;
  // With nothing to send, closing now gives the child the end of its input at once.
  if (to_child >= 0 && options.input.empty() && !keep_open) close_fd(to_child);
  if (to_child >= 0) set_nonblocking(to_child, true);
  // Stalled pipes are never read: their read ends stay open, unread.
  int from_out = options.output_kind == OutputKind::stalled ? -1 : out.read;
  int from_err = options.error_stalled ? -1 : err.read;
  bool reaped = false;
  int status = 0;

  // The exit of the child is not enough to stop: bytes it wrote last may still be in the pipes, so
  // both streams must reach their end too.
  while (!reaped || from_out >= 0 || from_err >= 0) {
    // The break is sent once, when the time is reached or when enough output has been seen. A
    // threshold of npos can never be reached, which leaves the time alone to decide.
    if (interrupting && !result.interrupted &&
        ((options.interrupt_after_ms >= 0 && elapsed_ms(started) >= options.interrupt_after_ms) ||
         result.out.size() >= options.interrupt_when_shown)) {
      kill(pid, SIGINT);
      result.interrupted = true;
      interrupted_at = Clock::now();
    }
    if (terminal >= 0 && elapsed_ms(started) >= options.hang_up_after_ms) close_fd(terminal);
    if (Clock::now() >= deadline) {
      result.timed_out = true;
      kill(pid, SIGKILL);
      break;
    }
    pollfd fds[3];
    nfds_t n = 0;
    // Until the delay is over the output is left in the pipe, so a child that writes more than it
    // holds must wait.
    const bool reading_out = from_out >= 0 && elapsed_ms(started) >= options.read_delay_ms;
    if (reading_out) fds[n++] = {from_out, POLLIN, 0};
    if (from_err >= 0) fds[n++] = {from_err, POLLIN, 0};
    if (to_child >= 0 && input_sent < options.input.size()) fds[n++] = {to_child, POLLOUT, 0};
    // The short wait bounds how late the timers and waitpid are looked at; with no descriptor to
    // watch, poll merely sleeps.
    if (poll(fds, n, 5) < 0 && errno != EINTR) break;
    for (nfds_t i = 0; i < n; ++i) {
      // poll also reports a hang-up that was not asked for. The read below then returns 0 and the
      // stream is closed.
      if (fds[i].revents == 0) continue;
      if (fds[i].fd == to_child) {
        const ssize_t w = write(to_child, options.input.data() + input_sent, options.input.size() - input_sent);
        if (w > 0) input_sent += std::size_t(w);
        // An error other than a full pipe, such as a reader that is gone, counts the rest as sent,
        // so the pipe is not polled again.
        if (w < 0 && errno != EAGAIN) input_sent = options.input.size();
        if (input_sent == options.input.size() && !keep_open) close_fd(to_child);
        continue;
      }
      char block[4096];
      const ssize_t r = read(fds[i].fd, block, sizeof block);
      const bool is_out = fds[i].fd == from_out;
      if (r > 0) (is_out ? result.out : result.err).append(block, std::size_t(r));
      else if (r == 0 || errno != EINTR) close_fd(is_out ? from_out : from_err);
    }
    if (!reaped && waitpid(pid, &status, WNOHANG) == pid) {
      reaped = true;
      if (result.interrupted) result.ms_from_interrupt_to_end = elapsed_ms(interrupted_at);
    }
  }
  for (int* fd : {&to_child, &from_out, &from_err, &out.read, &err.read, &terminal}) close_fd(*fd);
  // After a timeout the child has been killed but not yet collected; waiting here fetches its
  // status and leaves no zombie.
  if (!reaped) waitpid(pid, &status, 0);
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  // Parent and child share the file offset, so reading goes on where the child stopped: if it took
  // 4 of 10 bytes, the last 6 are returned. Bytes it had read ahead into a buffer count as taken.
  if (options.input_kind == InputKind::file && in_fd >= 0) {
    result.unread_input = rest_of(in_fd);
  }
  close_fd(in_fd);
  if (out_file >= 0) {
    if (options.output_path.empty()) {
      // The shared offset stands after the child's last write, so it must go back to the start
      // before reading.
      lseek(out_file, 0, SEEK_SET);
      result.out = rest_of(out_file);
    }
    close_fd(out_file);
  }
  return result;
}

// VELM_TEST_BIN_DIR in the environment runs the programs of another build,
// for example an older one, to see a test fail there.
std::string program_path(std::string_view name) {
  const char* other = std::getenv("VELM_TEST_BIN_DIR");
  return std::string(other != nullptr && *other != '\0' ? other : VELM_BIN_DIR) + "/" + std::string(name);
}

std::vector<std::string> executable_command(const std::string& path) {
  // Under an emulator a missing program would look like an ordinary exit.
  EXPECT_EQ(access(path.c_str(), X_OK), 0) << path << " is not there";
  std::vector<std::string> argv;
  // Words are split at blanks without any quoting: emu -q becomes two arguments, followed by the
  // program's path.
  std::istringstream emulator{std::string(VELM_EMULATOR)};
  for (std::string word; emulator >> word;) argv.push_back(word);
  argv.push_back(path);
  return argv;
}

std::vector<std::string> program_command(std::string_view name) { return executable_command(program_path(name)); }

// A file that cannot be read marks the test as failed but does not stop it, so the caller goes on
// with an empty string.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in.good()) << "cannot read " << path;
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

// Expects \r\n and ten digits at the very start, 12 bytes in all: \r\n8712211405 becomes
// \r\nDDDDDDDDDD. Otherwise it returns false and leaves out unchanged.
bool mask_date(std::string& out) {
  if (out.size() < 12 || out.compare(0, 2, "\r\n") != 0) return false;
  for (std::size_t i = 2; i < 12; ++i)
    if (out[i] < '0' || out[i] > '9') return false;
  out.replace(2, 10, "DDDDDDDDDD");
  return true;
}

std::string visible(std::string_view bytes) {
  std::string shown;
  // As unsigned values, bytes from 128 up compare as large numbers and print as two hexadecimal
  // digits; a signed char would be negative there.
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
