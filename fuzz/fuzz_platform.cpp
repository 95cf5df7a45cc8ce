// The platform layer of the fuzz build.
//
// This is records/platform.cpp compiled unchanged, with two of its calls
// redirected before it is included:
//   - exit_process returns to the fuzz target (longjmp) instead of ending
//     the process, so that a failure report is an outcome the target sees;
//   - writev goes to the streams of fuzz_support.h, which keep the bytes of
//     standard output and standard error and can refuse or shorten writes.
// The production library is built from the same file without any of this.
#define writev fuzz_writev
#define exit_process production_exit_process
#include "records/platform.cpp"
#undef exit_process
#undef writev

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <vector>
#include <sys/mman.h>
#include <sys/syscall.h>

#include "fuzz/fuzz_support.h"
#include "records/report.h"

namespace velm::fuzz {
namespace {

std::jmp_buf* exit_target = nullptr;
int exit_code = 0;

// Standard output: everything the record layer sent, and the plan that
// decides how much of each write the stream takes.
std::string output_bytes;
std::string error_bytes;
OutputPlan plan;
std::size_t output_taken = 0;
int call_count = 0;
constexpr std::size_t calls_kept = 1 << 16;
std::vector<WriteCall> calls;

ssize_t take_output(const iovec* iov, int count) {
  ++call_count;
  if (calls.size() < calls_kept)
    calls.push_back({output_taken, count > 0 ? iov[0].iov_len : 0, !error_bytes.empty()});
  if (plan.interrupt_call != 0 && call_count == plan.interrupt_call) {
    errno = EINTR;
    return -1;
  }
  std::size_t room = plan.accept_bytes > output_taken ? plan.accept_bytes - output_taken : 0;
  if (room == 0) {
    errno = ENOSPC;
    return -1;
  }
  if (plan.chunk_bytes != 0) room = std::min(room, plan.chunk_bytes);
  std::size_t taken = 0;
  for (int i = 0; i < count && taken < room; ++i) {
    std::size_t n = std::min(iov[i].iov_len, room - taken);
    if (output_bytes.size() < output_capacity) output_bytes.append(static_cast<const char*>(iov[i].iov_base), n);
    taken += n;
  }
  output_taken += taken;
  return ssize_t(taken);
}

ssize_t take_error(const iovec* iov, int count) {
  std::size_t taken = 0;
  for (int i = 0; i < count; ++i) {
    if (error_bytes.size() < output_capacity) error_bytes.append(static_cast<const char*>(iov[i].iov_base), iov[i].iov_len);
    taken += iov[i].iov_len;
  }
  return ssize_t(taken);
}

}  // namespace

int run_until_exit(void (*body)(void*), void* context) {
  std::jmp_buf here;
  exit_target = &here;
  if (setjmp(here) != 0) {
    exit_target = nullptr;
    return exit_code;
  }
  body(context);
  exit_target = nullptr;
  return no_exit;
}

void reset_streams(const OutputPlan& output) {
  plan = output;
  output_bytes.clear();
  error_bytes.clear();
  output_taken = 0;
  call_count = 0;
  calls.clear();
}

bool output_calls(std::span<const WriteCall>& kept) {
  kept = calls;
  return std::size_t(call_count) == calls.size();
}

std::string_view standard_output_bytes() { return output_bytes; }
std::string_view standard_error_bytes() { return error_bytes; }

bool set_standard_input(std::span<const std::uint8_t> bytes, bool regular_file) {
  int fd = -1;
  if (regular_file) {
    fd = ::memfd_create("fuzz-input", MFD_CLOEXEC);
    if (fd < 0) return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (n <= 0) break;
      done += std::size_t(n);
    }
    ::lseek(fd, 0, SEEK_SET);
  } else {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return false;
    // The whole input must fit in the pipe before the reader starts.
    constexpr std::size_t default_pipe_size = 1 << 16;
    if (bytes.size() > default_pipe_size && ::fcntl(ends[1], F_SETPIPE_SZ, int(bytes.size())) < int(bytes.size())) {
      ::close(ends[0]);
      ::close(ends[1]);
      return false;
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = ::write(ends[1], bytes.data() + done, bytes.size() - done);
      if (n <= 0) break;
      done += std::size_t(n);
    }
    ::close(ends[1]);
    fd = ends[0];
  }
  bool ok = ::dup2(fd, 0) == 0;
  ::close(fd);
  return ok;
}

void prepare_run() {
  // Every failure report looks its message up in the project's catalogue, so
  // an error number without a message shows up as exit code 252.
  ::setenv(records::messages_variable, VELM_MESSAGES_FILE, 1);
  records::platform::set_floating_point_control();
  output_bytes.reserve(output_capacity);
  calls.reserve(calls_kept);
  error_bytes.reserve(output_capacity);
}

}  // namespace velm::fuzz

extern "C" ssize_t fuzz_writev(int fd, const iovec* iov, int count) {
  if (fd == records::platform::standard_output) return velm::fuzz::take_output(iov, count);
  if (fd == records::platform::standard_error) return velm::fuzz::take_error(iov, count);
  return ::syscall(SYS_writev, fd, iov, count);
}

namespace records::platform {

[[noreturn]] void exit_process(int code) noexcept {
  if (velm::fuzz::exit_target == nullptr) std::abort();  // an exit outside run_until_exit
  velm::fuzz::exit_code = code;
  std::longjmp(*velm::fuzz::exit_target, 1);
}

}  // namespace records::platform
