// SPDX-License-Identifier: MIT
#include "programs/output_file.h"

#include <cerrno>
#include <cstring>

#include "records/platform.h"
#include "records/records.h"
#include "records/run/report.h"
#include "records/os/unfinished_files.h"

namespace velm {
namespace {

namespace platform = records::platform;
using Kind = platform::PathStatus::Kind;

// The kernel's own limit on a chain of symbolic links.
constexpr int most_links = 40;
// A temporary's name adds to the file's name; the rest must stay within a
// folder entry's 255 bytes.
constexpr std::size_t most_name_bytes = 200;
constexpr int most_temporary_names = 100;

// The folder part of `path` with its '/', or "" for a name alone.
std::string_view folder_of(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash + 1);
}

// Follows the symbolic links from `path` to what the last one names; that
// path, with what stands there in `status`. false with `error` set when a
// link cannot be read or the chain does not end.
bool follow_links(std::string path, std::string& target, platform::PathStatus& status, int& error) {
  platform::Platform& system = platform::current();
  for (int links = 0;; ++links) {
    status = system.path_status(path.c_str(), false);
    if (status.kind != Kind::symbolic_link) {
      target = std::move(path);
      return true;
    }
    if (links == most_links) {
      error = ELOOP;
      return false;
    }
    char link[4096];
    const std::size_t n = system.read_link(path.c_str(), link, error);
    if (n == 0) return false;
    const std::string_view to(link, n);
    path = to.starts_with('/') ? std::string(to) : std::string(folder_of(path)) + std::string(to);
  }
}

// Writes all of `text`: an interrupted call is made again and a short write
// continued. false, with `error` set, when the file refuses the rest.
bool write_whole(int handle, std::string_view text, int& error) {
  platform::Platform& system = platform::current();
  while (!text.empty()) {
    const std::string_view parts[] = {text};
    const platform::IoResult r = system.write_file(handle, parts);
    using Status = platform::IoResult::Status;
    if (r.status == Status::interrupted) continue;
    if (r.status != Status::done || r.count == 0) {
      error = r.status == Status::done ? 0 : r.error;
      return false;
    }
    text.remove_prefix(r.count);
  }
  return true;
}

std::string reason(int error) { return error == 0 ? "nothing was written" : std::strerror(error); }

}  // namespace

OutputFile::OutputFile(const command_line::Program& program, std::string_view what, std::string path)
    : program_(program), what_(what), path_(std::move(path)) {
  platform::Platform& system = platform::current();
  int error = 0;
  // Not a regular file, as the system resolves the path (/dev/stdout names
  // a pipe through a link whose text is no path): opened as it is.
  platform::PathStatus status = system.path_status(path_.c_str(), true);
  if (status.kind == Kind::other) {
    target_ = path_;
    direct_ = system.open_file(target_.c_str(), error);
    if (direct_ < 0) fail_to_create(error);
    return;
  }
  if (!follow_links(path_, target_, status, error)) fail_to_create(error);
  switch (status.kind) {
    case Kind::absent:
    case Kind::regular: {
      const int handle = create_temporary(status.kind == Kind::regular ? status.permissions : -1, error);
      if (handle < 0) fail_to_create(error);
      (void)system.close_file(handle, error);
      discard_temporary();
      return;
    }
    case Kind::other:
      direct_ = system.open_file(target_.c_str(), error);
      if (direct_ < 0) fail_to_create(error);
      return;
    case Kind::symbolic_link:
    case Kind::unknown: fail_to_create(status.error);
  }
}

OutputFile::~OutputFile() {
  if (held_) records::let_go_unfinished_file(temporary_.c_str());
  int ignored = 0;
  if (direct_ >= 0) (void)platform::current().close_file(direct_, ignored);
}

void OutputFile::finish() {
  platform::Platform& system = platform::current();
  int error = 0;
  if (direct_ >= 0) {
    const int handle = direct_;
    direct_ = -1;
    if (!write_and_close(handle, false, error)) fail_to_write(error);
    return;
  }
  // The permission bits of the file replaced as they are now.
  const platform::PathStatus status = system.path_status(target_.c_str(), false);
  const int handle = create_temporary(status.kind == Kind::regular ? status.permissions : -1, error);
  if (handle < 0) fail_to_write(error);
  if (!write_and_close(handle, true, error)) fail_to_write(error);
  if (!system.rename_file(temporary_.c_str(), target_.c_str(), error)) fail_to_write(error);
  records::let_go_unfinished_file(temporary_.c_str());
  held_ = false;
}

// The text held, all of it, then (with `sync`) to the device, then closed;
// the handle is closed whatever fails.
bool OutputFile::write_and_close(int handle, bool sync, int& error) {
  platform::Platform& system = platform::current();
  const bool complete = write_whole(handle, text_, error) && (!sync || system.sync_file(handle, error));
  int close_error = 0;
  const bool closed = system.close_file(handle, close_error);
  if (complete && !closed) error = close_error;
  return complete && closed;
}

// Tries the names ".NAME.K.tmp" beside the target until one is free. The
// break key waits while the file is created and held, so that no end of the
// run can leave it behind or remove a file of another's.
int OutputFile::create_temporary(int permissions, int& error) {
  platform::Platform& system = platform::current();
  const std::string_view folder = folder_of(target_);
  const std::string_view name = std::string_view(target_).substr(folder.size()).substr(0, most_name_bytes);
  for (int k = 0; k < most_temporary_names; ++k) {
    temporary_ = std::string(folder) + "." + std::string(name) + "." + std::to_string(k) + ".tmp";
    system.defer_break(true);
    int handle = system.create_file(temporary_.c_str(), permissions, error);
    if (handle >= 0 && !records::hold_unfinished_file(temporary_.c_str())) {
      int ignored = 0;
      (void)system.close_file(handle, ignored);
      system.remove_file(temporary_.c_str());
      handle = -1;
      error = EMFILE;
    }
    system.defer_break(false);
    held_ = handle >= 0;
    if (handle >= 0 || error != EEXIST) return handle;
  }
  return -1;
}

// Removed before it is let go: a break in between removes it once more,
// which finds nothing.
void OutputFile::discard_temporary() noexcept {
  if (!held_) return;
  platform::current().remove_file(temporary_.c_str());
  records::let_go_unfinished_file(temporary_.c_str());
  held_ = false;
}

void OutputFile::fail_to_create(int error) const {
  command_line::fail_before_run(
      program_, "cannot create the " + what_ + " file " + command_line::quoted(path_) + ": " + std::strerror(error));
}

void OutputFile::fail_to_write(int error) {
  discard_temporary();
  records::stop_with_message(std::string(program_.name) + ": cannot write the " + what_ + " file " +
                                 command_line::quoted(path_) + ": " + reason(error),
                             records::exit_failure);
}

}  // namespace velm
