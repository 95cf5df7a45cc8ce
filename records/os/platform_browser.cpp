// SPDX-License-Identifier: MIT
// The platform of a run in a web page: the program is a WebAssembly module
// and its "operating system" is the page that started it.
//
// The page hands each run a host object (Module.velmHost, see
// web/console.js) that holds the run's standard input and receives its
// standard output, standard error, exit code and files. What the calls below
// map to:
//
// - Standard input is a stream (InputKind::stream): the layer reads it a byte
//   at a time. A byte that is not there yet is Status::not_ready, and the
//   layer then calls wait(), the one call that suspends the program (through
//   ASYNCIFY) until the page has a line, the end of input or the break key.
//   The page stays live meanwhile; no worker and no shared memory are needed.
// - Standard output and standard error go to the page at once, in the order
//   written; a write never blocks and is never refused.
// - The break key is a flag the page sets (Ctrl-C in the terminal). There is
//   no signal: the installed handler runs at the next read, wait or write,
//   which is where the layer promises to notice the break at the latest.
// - The message catalogue is built into the module (catalogue_bytes.inc,
//   generated from messages/velm-messages.txt) and found where the layer
//   looks first: beside the executable, whose directory is "/".
// - The clock is the browser's local time.
// - WebAssembly's arithmetic always rounds to nearest and never traps, and
//   it has no extended format: the solver takes its double-based update.
#include "records/platform.h"

#include <emscripten.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

// clang-format off
EM_JS(void, velm_host_write, (int stream, const char* data, int size), {
  Module.velmHost.write(stream, HEAPU8.slice(data, data + size));
});
// The number of bytes copied, 0 at the end of input, -1 when none is there yet.
EM_JS(int, velm_host_take_input, (char* buffer, int size), {
  const bytes = Module.velmHost.takeInput(size);
  if (bytes === null) return -1;
  HEAPU8.set(bytes, buffer);
  return bytes.length;
});
// Resolves when input, its end or the break key is there, or after timeout_ms
// (-1: no limit); 1 unless it timed out.
EM_ASYNC_JS(int, velm_host_wait_input, (int timeout_ms), {
  return (await Module.velmHost.waitInput(timeout_ms)) ? 1 : 0;
});
EM_JS(int, velm_host_break_requested, (), {
  return Module.velmHost.breakRequested() ? 1 : 0;
});
EM_JS(int, velm_host_create_file, (const char* path), {
  return Module.velmHost.createFile(UTF8ToString(path));
});
EM_JS(void, velm_host_write_file, (int handle, const char* data, int size), {
  Module.velmHost.writeFile(handle, HEAPU8.slice(data, data + size));
});
EM_JS(void, velm_host_close_file, (int handle), {
  Module.velmHost.closeFile(handle);
});
EM_JS(void, velm_host_exited, (int code), {
  Module.velmHost.exited(code);
});
// year, month, day, hour, minute, second, hundredths into fields[0..6].
EM_JS(void, velm_host_local_time, (int* fields), {
  const now = new Date();
  const values = [now.getFullYear(), now.getMonth() + 1, now.getDate(), now.getHours(),
                  now.getMinutes(), now.getSeconds(), Math.floor(now.getMilliseconds() / 10)];
  HEAP32.set(values, fields >> 2);
});
EM_JS(double, velm_host_now_ms, (), {
  return performance.now();
});
// clang-format on

namespace records::platform {
namespace {

// The catalogue as the build embedded it.
constexpr unsigned char catalogue_bytes[] = {
#include "records/catalogue_bytes.inc"
};
constexpr std::string_view catalogue_path = "/velm-messages.txt";
constexpr int catalogue_handle = 3;

IoResult done(std::size_t count) { return {IoResult::Status::done, count, 0}; }
IoResult failed(int error) { return {IoResult::Status::failed, 0, error}; }

// Hands the non-empty parts among the first max_write_parts to `send` one by
// one; the whole write is done at once.
template <class Send>
IoResult send_parts(std::span<const std::string_view> parts, Send send) {
  std::size_t total = 0;
  for (std::string_view p : parts.first(std::min(parts.size(), max_write_parts))) {
    if (p.empty()) continue;
    send(p.data(), int(p.size()));
    total += p.size();
  }
  return done(total);
}

class Browser final : public Platform {
 public:
  InputKind input_kind(std::uint64_t&) noexcept override { return InputKind::stream; }

  IoResult read_input(std::span<char> buffer) noexcept override {
    deliver_break();
    const int size = int(std::min<std::size_t>(buffer.size(), 1 << 20));
    const int n = velm_host_take_input(buffer.data(), size);
    if (n < 0) return {IoResult::Status::not_ready, 0, EAGAIN};
    return done(std::size_t(n));
  }

  // Standard input is never a regular file here.
  IoResult read_input_at(std::span<char>, std::uint64_t) noexcept override { return failed(ESPIPE); }
  IoResult seek_input(std::uint64_t) noexcept override { return failed(ESPIPE); }

  IoResult write_parts(Stream stream, std::span<const std::string_view> parts) noexcept override {
    deliver_break();
    return send_parts(parts, [stream](const char* data, int size) { velm_host_write(int(stream), data, size); });
  }

  bool wait(Stream stream, int timeout_ms) noexcept override {
    deliver_break();
    if (stream != Stream::input) return true;
    const bool ready = velm_host_wait_input(timeout_ms) != 0;
    deliver_break();
    return ready;
  }

  // The page has no environment.
  const char* environment(const char*) noexcept override { return nullptr; }

  std::size_t executable_directory(std::span<char> out) noexcept override {
    if (out.size() < 2) return 0;
    out[0] = '/';
    return 1;
  }

  CatalogueOpen open_catalogue(const char* path) noexcept override {
    if (path == nullptr || catalogue_path != path || catalogue_open_) return {};
    catalogue_open_ = true;
    catalogue_offset_ = 0;
    return {CatalogueOpen::Status::opened, catalogue_handle};
  }

  IoResult read_catalogue(int handle, std::span<char> buffer) noexcept override {
    if (handle != catalogue_handle || !catalogue_open_) return failed(EBADF);
    const std::string_view all(reinterpret_cast<const char*>(catalogue_bytes), sizeof catalogue_bytes);
    const std::string_view rest = all.substr(catalogue_offset_);
    const std::size_t n = std::min(rest.size(), buffer.size());
    std::memcpy(buffer.data(), rest.data(), n);
    catalogue_offset_ += n;
    return done(n);
  }

  void close_catalogue(int handle) noexcept override {
    if (handle == catalogue_handle) catalogue_open_ = false;
  }

  // Files the run writes go to the page, which shows them (VELM5's plot). The
  // page keeps no folders, so every path names a stream of its own, written
  // directly as a device would be: nothing to replace, rename or remove.
  PathStatus path_status(const char*, bool) noexcept override { return {PathStatus::Kind::other, 0, 0}; }

  std::size_t read_link(const char*, std::span<char>, int& error) noexcept override {
    error = EINVAL;
    return 0;
  }

  int create_file(const char* path, int, int& error) noexcept override { return open_file(path, error); }

  int open_file(const char* path, int& error) noexcept override {
    const int handle = velm_host_create_file(path);
    if (handle < 0) error = EACCES;
    return handle;
  }

  IoResult write_file(int handle, std::span<const std::string_view> parts) noexcept override {
    return send_parts(parts, [handle](const char* data, int size) { velm_host_write_file(handle, data, size); });
  }

  bool sync_file(int, int&) noexcept override { return true; }

  bool close_file(int handle, int&) noexcept override {
    velm_host_close_file(handle);
    return true;
  }

  bool rename_file(const char*, const char*, int& error) override {
    error = EXDEV;
    return false;
  }

  void remove_file(const char*) noexcept override {}

  bool break_ignored_at_start() noexcept override { return false; }
  // No signals reach a module: nothing to ignore.
  void ignore_output_signals() noexcept override {}
  void install_break_handler(SignalHandler handler) noexcept override { break_handler_ = handler; }

  // The timer guards the break handler against a stream that does not take
  // its text; here every write completes at once, so the deadline is only
  // looked at by the calls the handler makes.
  void arm_break_timer(int milliseconds, SignalHandler handler) noexcept override {
    timer_handler_ = handler;
    timer_deadline_ms_ = velm_host_now_ms() + milliseconds;
  }

  // The break flag is only looked at in the calls above, never in between.
  void defer_break(bool) override {}

  bool local_time(LocalTime& out) noexcept override {
    int f[7];
    velm_host_local_time(f);
    out = {f[0], f[1], f[2], f[3], f[4], f[5], f[6]};
    return true;
  }

  bool has_floating_point_unit() noexcept override { return true; }
  // Round to nearest with every exception masked is WebAssembly's only mode.
  void set_floating_point_control() noexcept override {}

  [[noreturn]] void exit_process(int code) override { end(code); }
  [[noreturn]] void exit_from_signal(int code) override { end(code); }

 private:
  // Runs the break handler once, when the page has asked for the break and a
  // handler is installed; a due break timer runs its handler.
  void deliver_break() noexcept {
    if (timer_handler_ != nullptr && velm_host_now_ms() >= timer_deadline_ms_) {
      const SignalHandler h = timer_handler_;
      timer_handler_ = nullptr;
      h(break_signal);
    }
    if (break_handler_ == nullptr || in_break_ || velm_host_break_requested() == 0) return;
    in_break_ = true;
    break_handler_(break_signal);
  }

  [[noreturn]] static void end(int code) noexcept {
    velm_host_exited(code);
    emscripten_force_exit(code);
    std::abort();
  }

  static constexpr int break_signal = 2;  // SIGINT's number, as a handler expects it

  SignalHandler break_handler_ = nullptr;
  bool in_break_ = false;
  SignalHandler timer_handler_ = nullptr;
  double timer_deadline_ms_ = 0;
  bool catalogue_open_ = false;
  std::size_t catalogue_offset_ = 0;
};

Browser browser_platform;

}  // namespace

// The browser build has no POSIX platform: the page's is the default.
Platform& native() noexcept { return browser_platform; }

}  // namespace records::platform
