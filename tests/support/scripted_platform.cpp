// SPDX-License-Identifier: MIT
#include "tests/support/scripted_platform.h"

#include <algorithm>
#include <csignal>

namespace velm::test {
namespace {

using platform::IoResult;
using Status = platform::IoResult::Status;

// Catalogue handles count up from 100 and file handles from 1000, each less its base being an
// index into its own table. A catalogue handle passed to a file call becomes a huge index after
// the unsigned cast, so at() throws, which inside a noexcept method ends the test at once.
constexpr int first_catalogue_handle = 100;
constexpr int first_file_handle = 1000;

std::size_t total_size(std::span<const std::string_view> parts) {
  std::size_t n = 0;
  for (std::string_view p : parts) n += p.size();
  return n;
}

// Carries out one write call of `plan` on a stream that keeps its bytes in
// `sink`; returns the call's result and logs it.
IoResult scripted_write(ScriptedStream& s, std::span<const std::string_view> parts) {
  const std::size_t offered = total_size(parts);
  std::size_t first = 0;
  // Empty parts are skipped so that a plan which splits after the first part always splits inside
  // real data.
  for (std::string_view p : parts)
    if (!p.empty()) {
      first = p.size();
      break;
    }
  ++s.call_count;
  // The count was raised just before, so a plan sees 1 on the first call, while `taken` is still
  // the total before this call.
  const WriteStep step = s.plan ? s.plan({s.call_count, s.taken, offered, first}) : WriteStep::whole();
  WriteCall call{s.taken, offered, first, 0, step.kind};
  IoResult result;
  switch (step.kind) {
    case WriteStep::Kind::take: {
      const std::size_t n = std::min(offered, step.most);
      std::size_t left = n;
      for (std::size_t i = 0; i < parts.size() && left > 0; ++i) {
        const std::size_t k = std::min(left, parts[i].size());
        // The inner min keeps the unsigned subtraction from wrapping when `bytes` is already
        // longer than kept_bytes. With kept_bytes 10 and 8 bytes held, a part of 5 adds 2 to
        // `bytes`, yet all 5 count as taken.
        const std::size_t kept = std::min(k, s.kept_bytes - std::min(s.kept_bytes, s.bytes.size()));
        s.bytes.append(parts[i].data(), kept);
        left -= k;
      }
      s.taken += n;
      call.taken = n;
      result = {Status::done, n, 0};
      break;
    }
    case WriteStep::Kind::refuse: result = {Status::failed, 0, step.error}; break;
    case WriteStep::Kind::interrupt: result = {Status::interrupted, 0, EINTR}; break;
    case WriteStep::Kind::not_ready: result = {Status::not_ready, 0, EAGAIN}; break;
  }
  // Only the log is capped: call_count goes on rising, so plans keep their numbering.
  if (s.calls.size() < s.kept_calls) s.calls.push_back(call);
  return result;
}

}  // namespace

// The plan holds no counter of its own; the call number comes from the stream, so one plan can be
// copied to several streams without them disturbing each other.
WritePlan nth_call(std::size_t n, WriteStep step) {
  return [n, step](const WriteOffer& w) { return w.call == n ? step : WriteStep::whole(); };
}

WritePlan from_call(std::size_t n, WriteStep step) {
  return [n, step](const WriteOffer& w) { return w.call >= n ? step : WriteStep::whole(); };
}

WritePlan split_call(std::size_t n, bool then_refuse) {
  return [n, then_refuse](const WriteOffer& w) {
    // Parts of 3 and 5 bytes: 3 are taken, so the cut falls between them. A single part of 8:
    // first_part equals offered, so 4 are taken.
    if (w.call == n) return WriteStep::at_most(w.first_part < w.offered ? w.first_part : w.offered / 2);
    return w.call > n && then_refuse ? WriteStep::refused() : WriteStep::whole();
  };
}

// Each object remembers the platform it displaced, so nested ones must be destroyed in reverse
// order of construction, as scopes do.
ScriptedPlatform::ScriptedPlatform() : previous_(platform::install(this)) {}

ScriptedPlatform::~ScriptedPlatform() { platform::install(previous_); }

bool ScriptedPlatform::press_break() {
  if (break_handler == nullptr) return false;
  // Further presses during a deferral merge into this one flag, so the handler runs once at its
  // end. True here means the press was accepted, not that the handler has run.
  if (break_deferred) {
    break_pending = true;
    return true;
  }
  break_handler(SIGINT);
  return true;
}

// No time passes here: timer_ms is only recorded, and the test decides when the timer fires. The
// handler stays armed afterwards.
bool ScriptedPlatform::expire_timer() {
  if (timer_handler == nullptr) return false;
  timer_handler(SIGALRM);
  return true;
}

platform::InputKind ScriptedPlatform::input_kind(std::uint64_t& position) noexcept {
  ++input.kind_queries;
  // For any other kind the caller's `position` is left untouched.
  if (input.kind == platform::InputKind::regular_file) position = input.position;
  return input.kind;
}

// Shared by sequential and positioned reads, which therefore use up the same counts of not-ready
// and interrupted reads, in that order, before any data or failure is seen.
IoResult ScriptedPlatform::read_at(std::span<char> buffer, std::size_t offset) noexcept {
  if (input.not_ready_reads > 0) {
    --input.not_ready_reads;
    return {Status::not_ready, 0, EAGAIN};
  }
  if (input.interrupted_reads > 0) {
    --input.interrupted_reads;
    return {Status::interrupted, 0, EINTR};
  }
  // Bytes before fail_at are still delivered. With 10 bytes, fail_at 6 and a buffer of 4, reads
  // return 4, then 2, then fail. Tested before the end of the data, so fail_at equal to the size
  // turns end of input into an error.
  if (offset >= input.fail_at) return {Status::failed, 0, input.error};
  const std::size_t end = std::min(input.bytes.size(), input.fail_at);
  const std::size_t n = offset < end ? std::min(buffer.size(), end - offset) : 0;
  std::copy_n(input.bytes.data() + offset, n, buffer.data());
  return {Status::done, n, 0};
}

IoResult ScriptedPlatform::read_input(std::span<char> buffer) noexcept {
  ++input.reads;
  const IoResult r = read_at(buffer, input.position);
  // The count is 0 unless the read was done, so a retry resumes at the same byte.
  input.position += r.count;
  return r;
}

// Leaves input.position alone, so sequential reads are not disturbed.
IoResult ScriptedPlatform::read_input_at(std::span<char> buffer, std::uint64_t offset) noexcept {
  ++input.positioned_reads;
  return read_at(buffer, std::size_t(offset));
}

IoResult ScriptedPlatform::seek_input(std::uint64_t offset) noexcept {
  ++input.seeks;
  if (input.seek_fails) return {Status::failed, 0, EIO};
  input.position = std::size_t(offset);
  return {};
}

IoResult ScriptedPlatform::write_parts(platform::Stream stream, std::span<const std::string_view> parts) noexcept {
  if (stream == platform::Stream::input) return {Status::failed, 0, EBADF};
  return scripted_write(stream == platform::Stream::output ? output : error, parts);
}

// Answers at once, ignoring the timeout, so no test really waits.
bool ScriptedPlatform::wait(platform::Stream stream, int) noexcept {
  switch (stream) {
    case platform::Stream::input: ++input.waits; return input.ready_after_wait;
    case platform::Stream::output: ++output.waits; return output.ready_after_wait;
    case platform::Stream::error: ++error.waits; return error.ready_after_wait;
  }
  return false;
}

const char* ScriptedPlatform::environment(const char* name) noexcept {
  const auto it = environment_variables.find(name);
  // The pointer leads into the map's own string and holds only until that entry is changed or
  // erased.
  return it == environment_variables.end() ? nullptr : it->second.c_str();
}

std::size_t ScriptedPlatform::executable_directory(std::span<char> out) noexcept {
  // One spare byte is required although no terminator is written: a directory of 5 characters
  // needs room for 6. The result 0 covers both unknown and too long.
  if (executable_dir.empty() || executable_dir.size() >= out.size()) return 0;
  std::copy(executable_dir.begin(), executable_dir.end(), out.begin());
  return executable_dir.size();
}

platform::CatalogueOpen ScriptedPlatform::open_catalogue(const char* path) noexcept {
  using Open = platform::CatalogueOpen;
  if (log_catalogues) catalogues_opened.push_back(path);
  const auto it = catalogues.find(path);
  if (it == catalogues.end()) return {Open::Status::absent, -1};
  // These two kinds are turned away without a handle; unreadable and endless ones open normally
  // and show their nature only when read.
  switch (it->second.kind) {
    case ScriptedCatalogue::Kind::not_regular: return {Open::Status::not_regular, -1};
    case ScriptedCatalogue::Kind::too_large: return {Open::Status::too_large, -1};
    default: break;
  }
  // The lowest free handle, as the system would give it.
  std::size_t slot = 0;
  while (slot < handles_.size() && handles_[slot].catalogue != nullptr) ++slot;
  if (slot == handles_.size()) handles_.push_back({});
  // Points at the map's own element. Adding other catalogues does not move it, but the entry must
  // not be erased while it is open.
  handles_[slot] = {&it->second, 0};
  ++open_catalogues;
  return {Open::Status::opened, first_catalogue_handle + int(slot)};
}

IoResult ScriptedPlatform::read_catalogue(int handle, std::span<char> buffer) noexcept {
  OpenCatalogue& open = handles_.at(std::size_t(handle - first_catalogue_handle));
  const ScriptedCatalogue& c = *open.catalogue;
  if (c.kind == ScriptedCatalogue::Kind::unreadable) return {Status::failed, 0, EIO};
  std::size_t n = 0;
  if (c.kind == ScriptedCatalogue::Kind::endless) {
    // Also guards the modulo below against a zero divisor.
    if (c.bytes.empty()) return {Status::failed, 0, EIO};
    // The offset keeps growing across calls, so the repetition is seamless: "abc" into a buffer of
    // 4 gives "abca", and the next read starts with "b".
    for (; n < buffer.size(); ++n) buffer[n] = c.bytes[(open.offset + n) % c.bytes.size()];
  } else {
    n = std::min(buffer.size(), c.bytes.size() - std::min(open.offset, c.bytes.size()));
    std::copy_n(c.bytes.data() + open.offset, n, buffer.data());
  }
  open.offset += n;
  return {Status::done, n, 0};
}

void ScriptedPlatform::close_catalogue(int handle) noexcept {
  // The slot is emptied rather than removed, so other open handles keep their index and this one
  // can be given out again.
  handles_.at(std::size_t(handle - first_catalogue_handle)).catalogue = nullptr;
  --open_catalogues;
}

// Links are followed as the paths stand in `files`, a relative one from the
// link's folder.
platform::PathStatus ScriptedPlatform::path_status(const char* path, bool follow) noexcept {
  using Kind = platform::PathStatus::Kind;
  auto it = files.find(path);
  for (int links = 0; follow && it != files.end() && it->second.kind == ScriptedFile::Kind::symbolic_link; ++links) {
    // Forty links may be followed; a further one fails, which also ends a link that leads to
    // itself.
    if (links == 40) return {Kind::unknown, 0, ELOOP};
    const std::string& link = it->second.link;
    const std::size_t slash = it->first.rfind('/');
    // Paths are joined as text: "b" in the link "/etc/a" becomes "/etc/b", and ".." is not
    // resolved.
    it = files.find(link.starts_with('/') || slash == std::string::npos ? link : it->first.substr(0, slash + 1) + link);
  }
  if (it == files.end()) return {Kind::absent, 0, ENOENT};
  switch (it->second.kind) {
    case ScriptedFile::Kind::regular: return {Kind::regular, it->second.permissions, 0};
    // Reached only when links are not followed.
    case ScriptedFile::Kind::symbolic_link: return {Kind::symbolic_link, 0777, 0};
    case ScriptedFile::Kind::other: break;
  }
  return {Kind::other, it->second.permissions, 0};
}

std::size_t ScriptedPlatform::read_link(const char* path, std::span<char> out, int& error_number) noexcept {
  const auto it = files.find(path);
  if (it == files.end() || it->second.kind != ScriptedFile::Kind::symbolic_link) {
    error_number = it == files.end() ? ENOENT : EINVAL;
    return 0;
  }
  const std::string& link = it->second.link;
  if (link.size() >= out.size()) {
    error_number = ENAMETOOLONG;
    return 0;
  }
  std::copy(link.begin(), link.end(), out.begin());
  return link.size();
}

int ScriptedPlatform::create_file(const char* path, int permissions, int& error_number) noexcept {
  file_calls.push_back("create " + std::string(path));
  // A scripted error wins over EEXIST. Anything standing at the path blocks creation, a symbolic
  // link included.
  if (create_error != 0 || files.contains(path)) {
    error_number = create_error != 0 ? create_error : EEXIST;
    return -1;
  }
  files[path] = {ScriptedFile::Kind::regular, {}, permissions < 0 ? 0644 : permissions, {}, false};
  // Unlike catalogue handles, file handles are not reused: the table only grows.
  file_handles_.push_back(path);
  ++open_files;
  return first_file_handle + int(file_handles_.size()) - 1;
}

int ScriptedPlatform::open_file(const char* path, int& error_number) noexcept {
  file_calls.push_back("open " + std::string(path));
  if (!files.contains(path)) {
    error_number = ENOENT;
    return -1;
  }
  file_handles_.push_back(path);
  ++open_files;
  return first_file_handle + int(file_handles_.size()) - 1;
}

// Borrows the stream logic through a temporary stream, whose bytes are then appended to the file;
// its call log is dropped with it.
IoResult ScriptedPlatform::write_file(int handle, std::span<const std::string_view> parts) noexcept {
  const std::string& path = file_handles_.at(std::size_t(handle - first_file_handle));
  file_calls.push_back("write " + path);
  ScriptedStream stream;
  stream.plan = file_plan;
  // One count runs over the writes to all files. scripted_write adds 1 itself, so file_plan sees
  // the first write as call 1.
  stream.call_count = file_writes_++;
  ScriptedFile& file = files[path];
  stream.taken = file.bytes.size();
  const IoResult r = scripted_write(stream, parts);
  file.bytes += stream.bytes;
  // Cleared even when the call took nothing, so a later sync is needed in either case.
  file.synced = false;
  return r;
}

bool ScriptedPlatform::sync_file(int handle, int& error_number) noexcept {
  const std::string& path = file_handles_.at(std::size_t(handle - first_file_handle));
  file_calls.push_back("sync " + path);
  if (sync_error != 0) {
    error_number = sync_error;
    return false;
  }
  files[path].synced = true;
  return true;
}

bool ScriptedPlatform::close_file(int handle, int& error_number) noexcept {
  std::string& path = file_handles_.at(std::size_t(handle - first_file_handle));
  file_calls.push_back("close " + path);
  // Logged first, since this empties the logged path. The handle is given up even when the close
  // is scripted to fail.
  path.clear();
  --open_files;
  if (close_error == 0) return true;
  error_number = close_error;
  return false;
}

bool ScriptedPlatform::rename_file(const char* from, const char* to, int& error_number) {
  file_calls.push_back("rename " + std::string(from) + " " + std::string(to));
  // Runs before the lookup, so changes it makes to `files` count. If it throws RunEnded, both
  // paths stand as they were, which is why this method is not noexcept.
  if (before_rename) before_rename();
  const auto it = files.find(from);
  if (rename_error != 0 || it == files.end()) {
    error_number = rename_error != 0 ? rename_error : ENOENT;
    return false;
  }
  // An existing target is replaced, permissions and synced state included.
  files[to] = it->second;
  files.erase(from);
  return true;
}

void ScriptedPlatform::remove_file(const char* path) noexcept {
  file_calls.push_back("remove " + std::string(path));
  files.erase(path);
}

void ScriptedPlatform::defer_break(bool deferred) {
  break_deferred = deferred;
  if (!deferred && break_pending) {
    // Both flags are settled before the press: the handler may throw, and with the deferral still
    // set press_break would only mark the break pending again.
    break_pending = false;
    press_break();
  }
}

void ScriptedPlatform::arm_break_timer(int milliseconds, platform::SignalHandler handler) noexcept {
  timer_ms = milliseconds;
  timer_handler = handler;
}

bool ScriptedPlatform::local_time(platform::LocalTime& out) noexcept {
  if (clock.empty()) return false;
  // With two readings, successive calls give the first, the second, then the second again.
  out = clock[std::min(clock_reads, clock.size() - 1)];
  ++clock_reads;
  return true;
}

void ScriptedPlatform::set_floating_point_control() noexcept {
  // The real control: the conversions under test depend on it.
  platform::posix().set_floating_point_control();
  floating_point_control_set = true;
}

// Nothing between here and the test may be noexcept, or the throw would terminate the process.
void ScriptedPlatform::exit_process(int code) { throw RunEnded{code, false}; }

void ScriptedPlatform::exit_from_signal(int code) { throw RunEnded{code, true}; }

}  // namespace velm::test
