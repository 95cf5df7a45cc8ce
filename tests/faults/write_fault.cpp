/*
 * Runs a program under ptrace and alters its writes to standard output at the system-call
 * boundary. A forked child stops itself before exec; the parent then resumes it from one
 * system-call stop to the next until it exits or a signal ends it. Entry stops go to a counter
 * that may shorten or cancel the call, and exit stops let it put an error in place of a cancelled
 * call's result. Output collects in memory files that are read back once the loop ends. Register
 * names and call numbers are those of x86-64, so other builds get stubs.
 */
#include "tests/faults/write_fault.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <signal.h>
#include <string_view>
#include <sys/mman.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/child_process.h"

namespace velm::faults {

#if defined(__x86_64__)

bool write_faults_available() { return std::string_view(VELM_EMULATOR).empty(); }

namespace {

// The child's writes moved the file offset it shares with the parent, so reading must start with a
// rewind.
std::string contents(int fd) {
  std::string all;
  lseek(fd, 0, SEEK_SET);
  char block[4096];
  for (ssize_t n; (n = read(fd, block, sizeof block)) > 0;) all.append(block, std::size_t(n));
  return all;
}

// The tracer's view of the program's calls on fd 1.
class Faults {
 public:
  explicit Faults(const WriteFault& fault) : fault_(fault) {}

  // At the entry of a system call: rewrites it when it is a faulty write.
  void enter(pid_t pid) {
    user_regs_struct regs;
    ptrace(PTRACE_GETREGS, pid, nullptr, &regs);
    const long call = long(regs.orig_rax);
    if ((call != SYS_writev && call != SYS_write) || regs.rdi != 1) return;
    ++count_;
    // With first_call 3, `once` picks call 3 alone; without it calls 3, 4, 5 and so on are picked.
    if (count_ < fault_.first_call || (fault_.once && count_ != fault_.first_call)) return;
    if (fault_.mode == WriteFaultMode::split && !split_done_) {
      split_done_ = true;
      if (call == SYS_writev && regs.rdx >= 2) {
        // writev takes its buffer count in rdx. The kernel then returns the first buffer's length,
        // which the program sees as a short write.
        regs.rdx = 1;  // the first buffer alone
      } else {
        // One buffer: write its first half with write(2).
        unsigned long long base = regs.rsi, length = regs.rdx;
        if (call == SYS_writev) {
          // An iovec is two 8-byte words, the address and then the length; both lie in the
          // program's memory and have to be peeked.
          base = static_cast<unsigned long long>(ptrace(PTRACE_PEEKDATA, pid, regs.rsi, nullptr));
          length = static_cast<unsigned long long>(ptrace(PTRACE_PEEKDATA, pid, regs.rsi + 8, nullptr));
        }
        regs.orig_rax = SYS_write;
        regs.rsi = base;
        // Rounds down: of 7 bytes, 3 are written.
        regs.rdx = length / 2;
      }
      ptrace(PTRACE_SETREGS, pid, nullptr, &regs);
      return;
    }
    // Skip the call and fail it on its way out.
    pending_error_ = fault_.mode == WriteFaultMode::interrupt ? EINTR : ENOSPC;
    // No system call has number -1, so the kernel runs nothing; leave() then supplies the result.
    regs.orig_rax = static_cast<unsigned long long>(-1);
    ptrace(PTRACE_SETREGS, pid, nullptr, &regs);
  }

  // At the exit of a system call: the result of a skipped one.
  void leave(pid_t pid) {
    if (pending_error_ == 0) return;
    user_regs_struct regs;
    ptrace(PTRACE_GETREGS, pid, nullptr, &regs);
    // The kernel returns errors as negative numbers: ENOSPC, 28, goes back as -28, and the C
    // library turns that into -1 and errno.
    regs.rax = static_cast<unsigned long long>(-static_cast<long long>(pending_error_));
    ptrace(PTRACE_SETREGS, pid, nullptr, &regs);
    pending_error_ = 0;
  }

 private:
  WriteFault fault_;
  long count_ = 0;
  bool split_done_ = false;
  // Set by enter() and cleared by leave(); zero means the call's own result stands.
  int pending_error_ = 0;
};

}  // namespace

test::ChildResult run_with_write_fault(const std::vector<std::string>& argv, const WriteFault& fault) {
  test::ChildResult result;
  // Memory files take output without a reader, so the child cannot block on a full pipe while the
  // parent is busy tracing.
  const int out = memfd_create("stdout", MFD_CLOEXEC), err = memfd_create("stderr", MFD_CLOEXEC);
  if (out < 0 || err < 0) return result;
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const std::string catalogue = std::string("VELM_MESSAGES=") + MESSAGES_FILE;
  // LeakSanitizer stops the world with ptrace, which a traced program cannot.
  std::string asan = "ASAN_OPTIONS=detect_leaks=0";
  if (const char* own = std::getenv("ASAN_OPTIONS"); own != nullptr && *own != '\0') asan += std::string(":") + own;

  pid_t pid = fork();
  if (pid == 0) {
    int nothing = open("/dev/null", O_RDONLY);
    dup2(nothing, 0);
    dup2(out, 1);
    dup2(err, 2);
    putenv(const_cast<char*>(catalogue.c_str()));
    putenv(const_cast<char*>(asan.c_str()));
    signal(SIGPIPE, SIG_DFL);
    if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(126);
    // Holds the child until the parent has set its trace options, before the program's first call.
    raise(SIGSTOP);
    execv(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFSTOPPED(status)) {
    ADD_FAILURE() << "the traced program did not start";
    return result;
  }
  // TRACESYSGOOD marks system-call stops with 0x80, which tells them from real SIGTRAPs; EXITKILL
  // ends the program if the tracer dies.
  ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL | PTRACE_O_TRACEEXEC);
  Faults faults(fault);
  int signal_to_pass = 0;
  for (;;) {
    if (ptrace(PTRACE_SYSCALL, pid, nullptr, reinterpret_cast<void*>(long(signal_to_pass))) != 0) break;
    signal_to_pass = 0;
    if (waitpid(pid, &status, __WALL) < 0) break;
    if (WIFEXITED(status)) {
      result.exit_code = WEXITSTATUS(status);
      break;
    }
    if (WIFSIGNALED(status)) {
      result.signal = WTERMSIG(status);
      break;
    }
    if (!WIFSTOPPED(status)) continue;
    const int stop = WSTOPSIG(status);
    if (stop == (SIGTRAP | 0x80)) {
      __ptrace_syscall_info info{};
      ptrace(PTRACE_GET_SYSCALL_INFO, pid, reinterpret_cast<void*>(sizeof info), &info);
      if (info.op == PTRACE_SYSCALL_INFO_ENTRY) faults.enter(pid);
      else if (info.op == PTRACE_SYSCALL_INFO_EXIT) faults.leave(pid);
    } else if (stop != SIGTRAP && stop != SIGSTOP) {
      // Handed over at the next resume; otherwise the program would never receive it. SIGTRAP from
      // the exec event and the starting SIGSTOP are dropped.
      signal_to_pass = stop;  // a signal of the program's own
    }
  }
  result.out = contents(out);
  result.err = contents(err);
  close(out);
  close(err);
  return result;
}

#else

bool write_faults_available() { return false; }

test::ChildResult run_with_write_fault(const std::vector<std::string>&, const WriteFault&) { return {}; }

#endif

}  // namespace velm::faults
