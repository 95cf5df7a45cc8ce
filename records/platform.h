// SPDX-License-Identifier: MIT
// The operating system as the record layer and the date stamp see it: one
// small interface, in the manner of a virtual file system. Every call that
// the layer, the date stamp and the programs make to the system goes through
// the Platform of the run; nothing else in them includes a system header.
//
// native() is the default: posix(), or the web page's in the browser build.
// A test or a fuzz target installs its own implementation with install() to
// script what the system returns (the n-th write refused, short, interrupted
// or not ready; input from memory, cut at any byte, failing with EIO; a
// catalogue missing, unreadable, endless; no floating-point unit) and to turn
// the end of the run into a return to the test.
//
// Each operation is one attempt: retrying an interrupted call, waiting on a
// stream that is not ready and continuing a short write are the layer's
// decisions, made in portable code above this interface, so that a scripted
// platform exercises them.
//
// The end of the run: exit_process() and exit_from_signal() do not return.
// The POSIX implementation ends the process; a test implementation throws an
// object of its own, which unwinds to the test. That is why the operations on
// the path to an exit (the failure report, the stop, every statement
// operation, the break handler) are not declared noexcept; with table-based
// unwinding this costs the production path nothing at run time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace records::platform {

// The three standard streams.
enum class Stream : std::uint8_t { input = 0, output = 1, error = 2 };

// The outcome of one call that moves bytes.
struct IoResult {
  enum class Status : std::uint8_t {
    done,         // `count` bytes moved; 0 on input is its end
    interrupted,  // a signal came first (EINTR): nothing moved, try again
    not_ready,    // the stream would block (EAGAIN): wait, then try again
    failed,       // refused; `error` holds the system's error number
  };
  Status status = Status::done;
  std::size_t count = 0;
  int error = 0;
};

// What standard input is, asked once at its first read.
enum class InputKind : std::uint8_t {
  regular_file,  // positioned reads, and the position moved past each line
  stream,        // terminal, pipe, device: read one byte at a time
  unusable,      // the question itself failed (a closed descriptor): every
                 // read is a read failure
};

// The most parts that one gathered write takes.
inline constexpr std::size_t max_write_parts = 8;

// The largest message catalogue the failure report reads.
inline constexpr std::uint64_t catalogue_size_limit = 1'048'576;

// The result of opening a catalogue candidate.
struct CatalogueOpen {
  enum class Status : std::uint8_t {
    opened,       // `handle` is open and names a regular file within the limit
    absent,       // the open failed (any error): look at the next place
    not_regular,  // it opened but is a directory, FIFO, device, ...
    too_large,    // a regular file larger than catalogue_size_limit
  };
  Status status = Status::absent;
  int handle = -1;
};

// The local calendar date and time of day, read from the clock at once.
struct LocalTime {
  int year = 0;  // e.g. 2026
  int month = 0, day = 0;
  int hour = 0, minute = 0, second = 0, hundredths = 0;
};

// What stands at a path, as path_status() finds it.
struct PathStatus {
  enum class Kind : std::uint8_t {
    absent,         // nothing (ENOENT)
    regular,        // a regular file
    symbolic_link,  // a symbolic link, not followed
    other,          // a directory, FIFO, device, socket, ...
    unknown,        // the question failed otherwise; `error` says why
  };
  Kind kind = Kind::absent;
  int permissions = 0;  // the permission bits (0777) of what is there
  int error = 0;
};

// The signal-handler type: what the break key and the break timer call.
using SignalHandler = void (*)(int);

class Platform {
 public:
  // --- Standard input -------------------------------------------------------
  // What standard input is; for a regular file, `position` is set to its
  // current offset (where the next line starts).
  virtual InputKind input_kind(std::uint64_t& position) noexcept = 0;
  // One read of up to buffer.size() bytes at the stream's position.
  virtual IoResult read_input(std::span<char> buffer) noexcept = 0;
  // One read of a regular file at `offset`; the position does not move.
  virtual IoResult read_input_at(std::span<char> buffer, std::uint64_t offset) noexcept = 0;
  // Moves a regular file's position to `offset` (count is unused).
  virtual IoResult seek_input(std::uint64_t offset) noexcept = 0;

  // --- Standard output and standard error -------------------------------------
  // One gathered write of `parts`, empty ones skipped; the stream may take
  // fewer bytes than offered, and a call takes no part beyond the first
  // max_write_parts non-empty ones. Async-signal-safe, as is wait(): the
  // break handler writes through them.
  virtual IoResult write_parts(Stream stream, std::span<const std::string_view> parts) noexcept = 0;
  // Waits until `stream` can be read (input) or written (output, error), for
  // at most `timeout_ms` (-1: no limit). false on time-out or failure; true
  // also when a signal cut the wait short (the caller simply tries again).
  virtual bool wait(Stream stream, int timeout_ms) noexcept = 0;

  // --- Places -----------------------------------------------------------------
  // The value of an environment variable, or null.
  virtual const char* environment(const char* name) noexcept = 0;
  // The directory of the running executable with a trailing '/', copied into
  // `out`; its length, or 0 when unknown or too long.
  virtual std::size_t executable_directory(std::span<char> out) noexcept = 0;

  // --- The message catalogue ------------------------------------------------------
  // Opens without blocking (a FIFO must not hang the report) and checks the
  // kind and size of what opened.
  virtual CatalogueOpen open_catalogue(const char* path) noexcept = 0;
  virtual IoResult read_catalogue(int handle, std::span<char> buffer) noexcept = 0;
  virtual void close_catalogue(int handle) noexcept = 0;

  // --- Files the run writes (VELM5's plot) -----------------------------------------
  // Every file opened here, catalogues too, takes a descriptor above 2, so
  // that a closed standard stream stays closed.
  //
  // What stands at `path`: with `follow`, at the end of its symbolic links
  // as the system resolves them (stat); else the link itself (lstat).
  virtual PathStatus path_status(const char* path, bool follow) noexcept = 0;
  // The target of the symbolic link at `path` into `out`; its length, or 0
  // with `error` set when it cannot be read or does not fit.
  virtual std::size_t read_link(const char* path, std::span<char> out, int& error) noexcept = 0;
  // Creates `path`, which must not exist yet, for writing: with exactly the
  // permission bits `permissions`, or with 0666 less the umask when it is
  // negative. The handle, or -1 with `error` set.
  virtual int create_file(const char* path, int permissions, int& error) noexcept = 0;
  // Opens what stands at `path` (a FIFO, a device, a terminal) for writing
  // as it is; it may wait for a reader. The handle, or -1 with `error` set.
  virtual int open_file(const char* path, int& error) noexcept = 0;
  virtual IoResult write_file(int handle, std::span<const std::string_view> parts) noexcept = 0;
  // Brings the file's bytes to the device (fsync); false with `error` set.
  virtual bool sync_file(int handle, int& error) noexcept = 0;
  // false when closing reports an error that a write did not (a full disk on NFS).
  virtual bool close_file(int handle, int& error) noexcept = 0;
  // Puts `from` in the place of `to` at once (rename). Not noexcept: a
  // scripted platform may end the run here, as the break key can.
  virtual bool rename_file(const char* from, const char* to, int& error) = 0;
  // Removes `path` (unlink); async-signal-safe, so the break handler may call it.
  virtual void remove_file(const char* path) noexcept = 0;

  // --- Signals --------------------------------------------------------------------
  // Whether the break signal was ignored when the run began (an inherited
  // disposition, kept as it is).
  virtual bool break_ignored_at_start() noexcept = 0;
  // A refused write shows up as a failed call, not as a signal: a reader that
  // has gone, a file-size limit.
  virtual void ignore_output_signals() noexcept = 0;
  // `handler` runs when the break key (SIGINT) is reported.
  virtual void install_break_handler(SignalHandler handler) noexcept = 0;
  // After `milliseconds`, `handler` runs (once); async-signal-safe, so the
  // break handler may call it.
  virtual void arm_break_timer(int milliseconds, SignalHandler handler) noexcept = 0;
  // While deferred, the break key waits, and it is delivered when the
  // deferral ends (so ending it may end the run, hence not noexcept): a file
  // is created and marked for removal with nothing in between.
  virtual void defer_break(bool deferred) = 0;

  // --- Clock and floating-point unit -------------------------------------------------
  // false, with `out` unchanged, when the clock cannot be read.
  virtual bool local_time(LocalTime& out) noexcept = 0;
  virtual bool has_floating_point_unit() noexcept = 0;
  // Round to nearest, every exception masked, 64-bit intermediate precision
  // where the unit has it.
  virtual void set_floating_point_control() noexcept = 0;

  // --- The end of the run ----------------------------------------------------------------
  [[noreturn]] virtual void exit_process(int code) = 0;
  // From a signal handler: ends at once, runs nothing else (no exit handlers,
  // no stream flushing).
  [[noreturn]] virtual void exit_from_signal(int code) = 0;

 protected:
  // Nothing is destroyed through a Platform*: the run's platform outlives the
  // run, and a trivial destructor lets posix() be a constant-initialised
  // object that a signal handler may use at any time.
  ~Platform() = default;
};

// The POSIX implementation.
Platform& posix() noexcept;

// The implementation for the machine the build is for: posix(), or in the
// browser build the web page's (records/os/platform_browser.cpp).
Platform& native() noexcept;

// The platform of the run: native() unless a test installed another.
Platform& current() noexcept;

// Makes `platform` the platform of the run (null: native()); returns the one
// it replaces (null for native()). Tests only; the programs never call it.
Platform* install(Platform* platform) noexcept;

}  // namespace records::platform
