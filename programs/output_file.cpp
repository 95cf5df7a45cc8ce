// SPDX-License-Identifier: MIT
#include "programs/output_file.h"

#include <cstring>

#include "records/platform.h"
#include "records/report.h"

namespace velm::output_file {
namespace {

// Writes all of `text`: an interrupted call is made again and a short write
// continued. false, with `error` set, when the file refuses the rest.
bool write_whole(records::platform::Platform& system, int handle, std::string_view text, int& error) {
  while (!text.empty()) {
    const std::string_view parts[] = {text};
    const records::platform::IoResult r = system.write_file(handle, parts);
    using Status = records::platform::IoResult::Status;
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

int create(const command_line::Program& program, std::string_view what, const std::string& path) {
  int error = 0;
  const int handle = records::platform::current().create_file(path.c_str(), error);
  if (handle < 0)
    command_line::fail_before_run(program,
                                  "cannot create the " + std::string(what) + " '" + path + "': " + reason(error));
  return handle;
}

void write(const command_line::Program& program, std::string_view what, const std::string& path, int handle,
           std::string_view text) {
  records::platform::Platform& system = records::platform::current();
  int error = 0;
  const bool written = write_whole(system, handle, text, error);
  int close_error = 0;
  const bool closed = system.close_file(handle, close_error);
  if (written && closed) return;
  records::stop_with_message(std::string(program.name) + ": cannot write the " + std::string(what) + " '" + path +
                                 "': " + reason(written ? close_error : error),
                             records::exit_failure);
}

}  // namespace velm::output_file
