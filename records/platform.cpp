#include "records/platform.h"

#include <cerrno>
#include <cfenv>
#include <csignal>
#include <cstdlib>
#include <sys/uio.h>
#include <unistd.h>

namespace records::platform {

std::size_t write_parts(int fd, std::span<const std::string_view> parts) noexcept {
  constexpr std::size_t max_parts = 8;
  iovec iov[max_parts];
  std::size_t count = 0, total = 0;
  for (std::string_view p : parts) {
    if (p.empty() || count == max_parts) continue;
    iov[count++] = {const_cast<char*>(p.data()), p.size()};
    total += p.size();
  }
  std::size_t done = 0, first = 0;
  while (done < total) {
    ssize_t n = ::writev(fd, iov + first, int(count - first));
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (n == 0) break;
    done += std::size_t(n);
    // Drop what went out from the front of the vector.
    std::size_t left = std::size_t(n);
    while (first < count && left >= iov[first].iov_len) left -= iov[first++].iov_len;
    if (first < count) {
      iov[first].iov_base = static_cast<char*>(iov[first].iov_base) + left;
      iov[first].iov_len -= left;
    }
  }
  return done;
}

void write_text(int fd, std::string_view text) noexcept {
  const std::string_view parts[] = {text};
  (void)write_parts(fd, parts);
}

void set_floating_point_control() noexcept {
#if defined(__x86_64__) || defined(__i386__)
  // x87 control word 0x037F: precision control 11 (64-bit significand),
  // rounding control 00 (to nearest), all six exception masks set.
  const unsigned short x87_control = 0x037F;
  __asm__ volatile("fldcw %0" : : "m"(x87_control));
  // MXCSR 0x1F80: all SSE exceptions masked, round to nearest, no
  // flush-to-zero and no denormals-are-zero.
  const unsigned int mxcsr = 0x1F80;
  __asm__ volatile("ldmxcsr %0" : : "m"(mxcsr));
#else
  std::fesetround(FE_TONEAREST);
  std::feclearexcept(FE_ALL_EXCEPT);
#endif
}

bool has_floating_point_unit() noexcept {
  // x86-64 makes the x87 unit and SSE2 part of the architecture, and every
  // 64-bit ARM Linux target has its FP/SIMD unit, so the check always passes.
  return true;
}

void install_break_handler(void (*handler)(int)) noexcept {
  struct sigaction on_break {};
  on_break.sa_handler = handler;
  sigemptyset(&on_break.sa_mask);
  sigaction(SIGINT, &on_break, nullptr);

  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
}

std::size_t executable_directory(std::span<char> out) noexcept {
  if (out.empty()) return 0;
  ssize_t n = ::readlink("/proc/self/exe", out.data(), out.size());
  if (n <= 0 || std::size_t(n) >= out.size()) return 0;
  while (n > 0 && out[std::size_t(n) - 1] != '/') --n;
  return std::size_t(n);
}

void exit_process(int code) noexcept { std::exit(code); }

void exit_now(int code) noexcept { ::_exit(code); }

}  // namespace records::platform
