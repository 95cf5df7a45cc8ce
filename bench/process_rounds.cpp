// SPDX-License-Identifier: MIT
// Not a Google Benchmark: times whole processes in interleaved rounds, for
// bench/process-rounds. Each round starts every command once, the first
// command of round r being command r mod K, so that no command always runs
// after the same one; a process's time is from posix_spawn to its exit
// (waitpid), standard output and standard error to /dev/null.
//
//   process_rounds ROUNDS WARMUP 'NAME|STDIN|PROGRAM ARG...' ...
//
// STDIN is a file for standard input ("-": /dev/null). Prints one line per
// measured round: the K times in nanoseconds, tab-separated, in the order
// the commands were given (a header line names them).
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Command {
  std::string name;
  std::string input;
  std::vector<std::string> words;
};

Command parse(const std::string& argument) {
  Command c;
  const auto bar1 = argument.find('|');
  const auto bar2 = argument.find('|', bar1 + 1);
  if (bar1 == std::string::npos || bar2 == std::string::npos) return c;
  c.name = argument.substr(0, bar1);
  c.input = argument.substr(bar1 + 1, bar2 - bar1 - 1);
  std::istringstream words(argument.substr(bar2 + 1));
  for (std::string w; words >> w;) c.words.push_back(w);
  return c;
}

long long now_ns() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1'000'000'000LL + t.tv_nsec;
}

// One run of `c`: its time in nanoseconds, or -1 where it could not start.
long long run(const Command& c) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, c.input == "-" ? "/dev/null" : c.input.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (const std::string& w : c.words) argv.push_back(const_cast<char*>(w.c_str()));
  argv.push_back(nullptr);
  const long long start = now_ns();
  pid_t pid;
  const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) return -1;
  int status;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return now_ns() - start;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: process_rounds ROUNDS WARMUP 'NAME|STDIN|PROGRAM ARG...' ...\n");
    return 2;
  }
  const long rounds = std::atol(argv[1]);
  const long warmup = std::atol(argv[2]);
  std::vector<Command> commands;
  for (int k = 3; k < argc; ++k) {
    commands.push_back(parse(argv[k]));
    if (commands.back().words.empty()) {
      std::fprintf(stderr, "process_rounds: not NAME|STDIN|PROGRAM ARG...: %s\n", argv[k]);
      return 2;
    }
  }
  const std::size_t count = commands.size();
  for (std::size_t k = 0; k < count; ++k) std::printf("%s%s", commands[k].name.c_str(), k + 1 < count ? "\t" : "\n");
  std::vector<long long> times(count);
  for (long r = -warmup; r < rounds; ++r) {
    for (std::size_t j = 0; j < count; ++j) {
      const std::size_t k = (std::size_t(r + warmup) + j) % count;
      times[k] = run(commands[k]);
      if (times[k] < 0) {
        std::fprintf(stderr, "process_rounds: %s did not start\n", commands[k].name.c_str());
        return 1;
      }
    }
    if (r < 0) continue;
    for (std::size_t k = 0; k < count; ++k) std::printf("%lld%s", times[k], k + 1 < count ? "\t" : "\n");
  }
  return 0;
}
