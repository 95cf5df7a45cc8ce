// SPDX-License-Identifier: MIT
// A platform whose every answer the test scripts: standard input from
// memory (a regular file or a stream, cut at any byte, failing with EIO),
// standard output and standard error kept in memory with a plan for each
// write call (taken whole or in part, refused, interrupted, not ready),
// message catalogues by path (missing, a file, not a regular file, too
// large, unreadable, endless), the environment, the executable's directory,
// the clock, the floating-point unit and the signal dispositions.
//
// The end of the run returns to the test: exit_process and exit_from_signal
// throw RunEnded, which unwinds through the record layer to the test (the
// Routine chain is restored on the way). An exception rather than longjmp,
// so that the test's own objects are destroyed normally; on the production
// path it costs nothing at run time (table-based unwinding), only that the
// layer's operations on the way to an exit are not noexcept.
//
// Constructing a ScriptedPlatform installs it as the platform of the run;
// destroying it puts back the one before.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "records/platform.h"

namespace velm::test {

namespace platform = records::platform;

// Thrown by exit_process (from_signal false) and exit_from_signal (true).
struct RunEnded {
  int code;
  bool from_signal;
};

// What one write call does.
struct WriteStep {
  enum class Kind : std::uint8_t { take, refuse, interrupt, not_ready };
  Kind kind = Kind::take;
  std::size_t most = SIZE_MAX;  // take: the most bytes this call takes
  int error = ENOSPC;           // refuse: the error number it fails with

  static WriteStep whole() { return {}; }
  static WriteStep at_most(std::size_t n) { return {Kind::take, n}; }
  static WriteStep refused(int error = ENOSPC) { return {Kind::refuse, 0, error}; }
  static WriteStep interrupted() { return {Kind::interrupt}; }
  static WriteStep not_ready() { return {Kind::not_ready}; }
};

// A write call as the plan sees it before it decides.
struct WriteOffer {
  std::size_t call;        // counted from 1 on each stream
  std::size_t taken;       // bytes the stream took before this call
  std::size_t offered;     // bytes offered, over all parts
  std::size_t first_part;  // bytes of the first non-empty part
};

// Chooses what a write call does.
using WritePlan = std::function<WriteStep(const WriteOffer&)>;

// The n-th call (from 1) does `step`; every other call takes all.
WritePlan nth_call(std::size_t n, WriteStep step);
// Calls from the n-th on do `step`.
WritePlan from_call(std::size_t n, WriteStep step);
// The n-th call takes only part of what it is offered (its first part when
// it has several, else half of its bytes); with `then_refuse`, every later
// call is refused, else every later call takes all.
WritePlan split_call(std::size_t n, bool then_refuse);

// One write call as the stream saw it.
struct WriteCall {
  std::size_t offset;      // the stream's byte count before the call
  std::size_t offered;     // bytes offered, over all parts
  std::size_t first_part;  // bytes of the first non-empty part
  std::size_t taken;
  WriteStep::Kind kind;
};

// Standard output or standard error.
struct ScriptedStream {
  std::string bytes;  // everything the stream took
  std::vector<WriteCall> calls;
  WritePlan plan;                // empty: every call takes all
  bool ready_after_wait = true;  // what wait() answers
  std::size_t waits = 0;
  std::size_t kept_calls = SIZE_MAX;  // calls beyond this many are not logged
  std::size_t kept_bytes = SIZE_MAX;  // bytes beyond this many are counted, not kept
  std::size_t taken = 0;              // bytes taken, kept or not
  std::size_t call_count = 0;
};

// Standard input.
struct ScriptedInput {
  std::string bytes;
  platform::InputKind kind = platform::InputKind::stream;
  std::size_t position = 0;                 // the stream's (or file's) position
  std::size_t fail_at = std::string::npos;  // a read that reaches this byte fails
  int error = EIO;
  bool seek_fails = false;
  std::size_t not_ready_reads = 0;    // the first reads of this many return not ready
  std::size_t interrupted_reads = 0;  // then this many are interrupted
  bool ready_after_wait = true;
  // What the layer asked.
  std::size_t kind_queries = 0, reads = 0, positioned_reads = 0, seeks = 0, waits = 0;

  std::string unread() const { return position < bytes.size() ? bytes.substr(position) : std::string(); }
};

struct ScriptedCatalogue {
  enum class Kind : std::uint8_t {
    file,         // a regular file holding `bytes`
    not_regular,  // opens, but is a directory, FIFO or device
    too_large,    // a regular file beyond the size limit
    unreadable,   // opens as a regular file, every read fails with EIO
    endless,      // a regular file that reads `bytes` again and again
  };
  Kind kind = Kind::file;
  std::string bytes;
};

// What stands at a path of the scripted file system.
struct ScriptedFile {
  enum class Kind : std::uint8_t {
    regular,
    symbolic_link,  // to `link`
    other,          // a FIFO or a device: written in place
  };
  Kind kind = Kind::regular;
  std::string bytes;
  int permissions = 0644;
  std::string link;
  bool synced = false;  // sync_file since its last write
};

class ScriptedPlatform final : public platform::Platform {
 public:
  ScriptedPlatform();
  ~ScriptedPlatform();
  ScriptedPlatform(const ScriptedPlatform&) = delete;
  ScriptedPlatform& operator=(const ScriptedPlatform&) = delete;

  ScriptedInput input;
  ScriptedStream output, error;

  // Looked up by the C strings the layer passes, without a copy of each.
  std::map<std::string, std::string, std::less<>> environment_variables;
  std::string executable_dir;  // with its trailing '/'; empty: unknown
  std::map<std::string, ScriptedCatalogue, std::less<>> catalogues;
  std::vector<std::string> catalogues_opened;  // every path asked for, in order
  bool log_catalogues = true;                  // false: catalogues_opened stays empty
  int open_catalogues = 0;                     // opened and not yet closed

  // The files by path; the file calls in order ("create P", "open P",
  // "write P", "sync P", "close P", "rename P Q", "remove P"). Each error
  // number, when not 0, is what its call fails with.
  std::map<std::string, ScriptedFile> files;
  std::vector<std::string> file_calls;
  int create_error = 0;
  WritePlan file_plan;  // write_file's calls, as for the streams
  int sync_error = 0;
  int close_error = 0;
  int rename_error = 0;
  std::function<void()> before_rename;  // runs first in rename_file (the break key there)
  int open_files = 0;                   // opened and not yet closed

  bool break_ignored = false;  // the disposition the run starts with
  bool break_deferred = false;
  bool break_pending = false;  // pressed while deferred
  bool output_signals_ignored = false;
  platform::SignalHandler break_handler = nullptr;
  platform::SignalHandler timer_handler = nullptr;
  int timer_ms = -1;

  // Readings handed out in order, the last one again and again; none: the
  // clock cannot be read.
  std::vector<platform::LocalTime> clock;
  std::size_t clock_reads = 0;

  bool floating_point_unit = true;
  bool floating_point_control_set = false;

  // The break key, as the system would report it: runs the installed handler
  // (which ends the run by throwing RunEnded), or while the break is
  // deferred, at the end of the deferral. False when none is installed.
  bool press_break();
  // The break timer expires: runs its handler. False when none is armed.
  bool expire_timer();

  // Runs `body` and returns the exit code with which the run ended, or
  // nullopt when `body` returned.
  template <class Body>
  static std::optional<int> run(Body&& body) {
    try {
      body();
    } catch (const RunEnded& end) {
      return end.code;
    }
    return std::nullopt;
  }

  platform::InputKind input_kind(std::uint64_t& position) noexcept override;
  platform::IoResult read_input(std::span<char> buffer) noexcept override;
  platform::IoResult read_input_at(std::span<char> buffer, std::uint64_t offset) noexcept override;
  platform::IoResult seek_input(std::uint64_t offset) noexcept override;
  platform::IoResult write_parts(platform::Stream stream, std::span<const std::string_view> parts) noexcept override;
  bool wait(platform::Stream stream, int timeout_ms) noexcept override;
  const char* environment(const char* name) noexcept override;
  std::size_t executable_directory(std::span<char> out) noexcept override;
  platform::CatalogueOpen open_catalogue(const char* path) noexcept override;
  platform::IoResult read_catalogue(int handle, std::span<char> buffer) noexcept override;
  void close_catalogue(int handle) noexcept override;
  platform::PathStatus path_status(const char* path, bool follow) noexcept override;
  std::size_t read_link(const char* path, std::span<char> out, int& error) noexcept override;
  int create_file(const char* path, int permissions, int& error) noexcept override;
  int open_file(const char* path, int& error) noexcept override;
  platform::IoResult write_file(int handle, std::span<const std::string_view> parts) noexcept override;
  bool sync_file(int handle, int& error) noexcept override;
  bool close_file(int handle, int& error) noexcept override;
  bool rename_file(const char* from, const char* to, int& error) override;
  void remove_file(const char* path) noexcept override;
  void defer_break(bool deferred) override;
  bool break_ignored_at_start() noexcept override { return break_ignored; }
  void ignore_output_signals() noexcept override { output_signals_ignored = true; }
  void install_break_handler(platform::SignalHandler handler) noexcept override { break_handler = handler; }
  void arm_break_timer(int milliseconds, platform::SignalHandler handler) noexcept override;
  bool local_time(platform::LocalTime& out) noexcept override;
  bool has_floating_point_unit() noexcept override { return floating_point_unit; }
  void set_floating_point_control() noexcept override;
  [[noreturn]] void exit_process(int code) override;
  [[noreturn]] void exit_from_signal(int code) override;

 private:
  platform::IoResult read_at(std::span<char> buffer, std::size_t offset) noexcept;

  // An open catalogue: which one, and how far it has been read.
  struct OpenCatalogue {
    const ScriptedCatalogue* catalogue;
    std::size_t offset;
  };
  std::vector<OpenCatalogue> handles_;
  std::vector<std::string> file_handles_;  // the path of each handle; empty once closed
  std::size_t file_writes_ = 0;
  platform::Platform* previous_;
};

}  // namespace velm::test
