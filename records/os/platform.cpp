// SPDX-License-Identifier: MIT
// The POSIX implementation of the platform interface: every system call of
// the record layer and the date stamp is made here, once per operation.
#include "records/platform.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cfenv>
#include <cstdio>
#include <csignal>
#include <cstdlib>
#include <ctime>

namespace records::platform {
namespace {

constexpr int descriptor(Stream stream) noexcept { return static_cast<int>(stream); }

// The result of a call that returned `n` (-1 with errno on failure).
IoResult outcome(ssize_t n) noexcept {
  if (n >= 0) return {IoResult::Status::done, static_cast<std::size_t>(n), 0};
  if (errno == EINTR) return {IoResult::Status::interrupted, 0, EINTR};
  if (errno == EAGAIN || errno == EWOULDBLOCK) return {IoResult::Status::not_ready, 0, errno};
  return {IoResult::Status::failed, 0, errno};
}

// One writev of the first max_write_parts non-empty parts: a longer list is
// a short write, which the caller continues.
IoResult gathered_write(int fd, std::span<const std::string_view> parts) noexcept {
  iovec iov[max_write_parts];
  int count = 0;
  for (std::string_view p : parts) {
    if (p.empty()) continue;
    if (count == int(max_write_parts)) break;
    iov[count++] = {const_cast<char*>(p.data()), p.size()};
  }
  if (count == 0) return {};
  return outcome(::writev(fd, iov, count));
}

// Moves a descriptor that took the place of a closed standard stream above
// 2 (close-on-exec), and closes the low one again: a later write to that
// stream must fail, not land in the file.
int above_standard_streams(int fd) noexcept {
  if (fd < 0 || fd > 2) return fd;
  const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
  const int saved = errno;
  ::close(fd);
  errno = saved;
  return moved;
}

// open(2) of a file the run reads or writes; -1 with errno on failure.
int open_above_standard(const char* path, int flags, mode_t mode = 0) noexcept {
  return above_standard_streams(::open(path, flags | O_CLOEXEC, mode));
}

void set_disposition(int signal, SignalHandler handler) noexcept {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
}

class PosixPlatform final : public Platform {
 public:
  constexpr PosixPlatform() noexcept = default;

  InputKind input_kind(std::uint64_t& position) noexcept override {
    struct stat status {};
    if (::fstat(0, &status) != 0) return InputKind::unusable;
    if (!S_ISREG(status.st_mode)) return InputKind::stream;
    const off_t at = ::lseek(0, 0, SEEK_CUR);
    if (at < 0) return InputKind::unusable;
    position = static_cast<std::uint64_t>(at);
    return InputKind::regular_file;
  }

  IoResult read_input(std::span<char> buffer) noexcept override {
    return outcome(::read(0, buffer.data(), buffer.size()));
  }

  IoResult read_input_at(std::span<char> buffer, std::uint64_t offset) noexcept override {
    return outcome(::pread(0, buffer.data(), buffer.size(), static_cast<off_t>(offset)));
  }

  IoResult seek_input(std::uint64_t offset) noexcept override {
    const off_t at = ::lseek(0, static_cast<off_t>(offset), SEEK_SET);
    return at < 0 ? outcome(-1) : IoResult{};
  }

  IoResult write_parts(Stream stream, std::span<const std::string_view> parts) noexcept override {
    return gathered_write(descriptor(stream), parts);
  }

  bool wait(Stream stream, int timeout_ms) noexcept override {
    pollfd ready{descriptor(stream), short(stream == Stream::input ? POLLIN : POLLOUT), 0};
    const int n = ::poll(&ready, 1, timeout_ms);
    // A signal that came first is no failure: the caller simply tries again.
    return n > 0 || (n < 0 && errno == EINTR);
  }

  const char* environment(const char* name) noexcept override { return std::getenv(name); }

  std::size_t executable_directory(std::span<char> out) noexcept override {
    if (out.empty()) return 0;
    ssize_t n = ::readlink("/proc/self/exe", out.data(), out.size());
    if (n <= 0 || std::size_t(n) >= out.size()) return 0;
    while (n > 0 && out[std::size_t(n) - 1] != '/') --n;
    return std::size_t(n);
  }

  CatalogueOpen open_catalogue(const char* path) noexcept override {
    const int fd = open_above_standard(path, O_RDONLY | O_NONBLOCK);
    if (fd < 0) return {CatalogueOpen::Status::absent, -1};
    struct stat status {};
    CatalogueOpen::Status kind = CatalogueOpen::Status::opened;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) kind = CatalogueOpen::Status::not_regular;
    else if (std::uint64_t(status.st_size) > catalogue_size_limit) kind = CatalogueOpen::Status::too_large;
    if (kind == CatalogueOpen::Status::opened) return {kind, fd};
    ::close(fd);
    return {kind, -1};
  }

  IoResult read_catalogue(int handle, std::span<char> buffer) noexcept override {
    return outcome(::read(handle, buffer.data(), buffer.size()));
  }

  void close_catalogue(int handle) noexcept override { ::close(handle); }

  PathStatus path_status(const char* path, bool follow) noexcept override {
    struct stat status {};
    if ((follow ? ::stat(path, &status) : ::lstat(path, &status)) != 0)
      return {errno == ENOENT ? PathStatus::Kind::absent : PathStatus::Kind::unknown, 0, errno};
    PathStatus::Kind kind = PathStatus::Kind::other;
    if (S_ISREG(status.st_mode)) kind = PathStatus::Kind::regular;
    else if (S_ISLNK(status.st_mode)) kind = PathStatus::Kind::symbolic_link;
    return {kind, int(status.st_mode & 0777), 0};
  }

  std::size_t read_link(const char* path, std::span<char> out, int& error) noexcept override {
    const ssize_t n = ::readlink(path, out.data(), out.size());
    if (n < 0) error = errno;
    else if (std::size_t(n) >= out.size()) error = ENAMETOOLONG;
    else return std::size_t(n);
    return 0;
  }

  // The mode of open(2) is narrowed by the umask, so exact bits are set
  // once the file exists.
  int create_file(const char* path, int permissions, int& error) noexcept override {
    const int fd = open_above_standard(path, O_WRONLY | O_CREAT | O_EXCL, permissions < 0 ? 0666 : 0600);
    if (fd < 0) {
      error = errno;
      return -1;
    }
    if (permissions >= 0 && ::fchmod(fd, mode_t(permissions & 0777)) != 0) {
      error = errno;
      ::close(fd);
      ::unlink(path);
      return -1;
    }
    return fd;
  }

  int open_file(const char* path, int& error) noexcept override {
    const int fd = open_above_standard(path, O_WRONLY | O_TRUNC | O_NOCTTY);
    if (fd < 0) error = errno;
    return fd;
  }

  IoResult write_file(int handle, std::span<const std::string_view> parts) noexcept override {
    return gathered_write(handle, parts);
  }

  bool close_file(int handle, int& error) noexcept override {
    if (::close(handle) == 0) return true;
    error = errno;
    return false;
  }

  bool sync_file(int handle, int& error) noexcept override {
    if (::fsync(handle) == 0) return true;
    error = errno;
    return false;
  }

  bool rename_file(const char* from, const char* to, int& error) override {
    if (::rename(from, to) == 0) return true;
    error = errno;
    return false;
  }

  void remove_file(const char* path) noexcept override { ::unlink(path); }

  bool break_ignored_at_start() noexcept override {
    struct sigaction current {};
    return sigaction(SIGINT, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
  }

  void ignore_output_signals() noexcept override {
    set_disposition(SIGPIPE, SIG_IGN);
    set_disposition(SIGXFSZ, SIG_IGN);
  }

  void install_break_handler(SignalHandler handler) noexcept override { set_disposition(SIGINT, handler); }

  // sigaction is async-signal-safe; setitimer is a plain system call on
  // Linux (alarm(2) is the same timer in whole seconds).
  void arm_break_timer(int milliseconds, SignalHandler handler) noexcept override {
    set_disposition(SIGALRM, handler);
    itimerval once{};
    once.it_value.tv_sec = milliseconds / 1000;
    once.it_value.tv_usec = (milliseconds % 1000) * 1000;
    setitimer(ITIMER_REAL, &once, nullptr);
  }

  void defer_break(bool deferred) override {
    sigset_t break_signal;
    sigemptyset(&break_signal);
    sigaddset(&break_signal, SIGINT);
    sigprocmask(deferred ? SIG_BLOCK : SIG_UNBLOCK, &break_signal, nullptr);
  }

  // The zone (TZ, else /etc/localtime) is read at the run's first reading
  // only: tzset again would stat the zone file at each later one, and the
  // date and the time of one stamp are two readings. A caller that changes
  // TZ calls tzset itself, as localtime_r's own contract asks.
  bool local_time(LocalTime& out) noexcept override {
    std::timespec now{};
    std::tm t{};
    if (clock_gettime(CLOCK_REALTIME, &now) != 0) return false;
    if (!zone_read_) {
      tzset();
      zone_read_ = true;
    }
    if (localtime_r(&now.tv_sec, &t) == nullptr) return false;
    out = {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, int(now.tv_nsec / 10'000'000)};
    return true;
  }

  // x86-64 makes the x87 unit and SSE2 part of the architecture, and every
  // 64-bit ARM Linux target has its FP/SIMD unit, so the check always passes.
  bool has_floating_point_unit() noexcept override { return true; }

  void set_floating_point_control() noexcept override {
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

  [[noreturn]] void exit_process(int code) override { std::exit(code); }
  [[noreturn]] void exit_from_signal(int code) override { ::_exit(code); }

 private:
  bool zone_read_ = false;
};

constinit PosixPlatform posix_platform;

}  // namespace

Platform& posix() noexcept { return posix_platform; }

Platform& native() noexcept { return posix_platform; }

}  // namespace records::platform
