// SPDX-License-Identifier: MIT
// With --plot FILE: the figures of every order as an SVG picture in FILE,
// created before the run and written after the classic output.
#include <cstring>
#include <string>

#include "accuracy/plot.h"
#include "programs/velm5/configuration.h"
#include "records/platform.h"
#include "records/records.h"
#include "records/report.h"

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

int OPEN_PLOT(const velm::command_line::Program& program, const std::string& path) {
  int error = 0;
  const int handle = records::platform::current().create_file(path.c_str(), error);
  if (handle < 0)
    velm::command_line::fail_before_run(
        program, "cannot create the plot file " + velm::command_line::quoted(path) + ": " + reason(error));
  return handle;
}

void PLOT(accuracy::OrderFigures* FIGURES, const velm::command_line::Program& program, const std::string& path,
          int handle) {
  records::Routine self{"PLOT"};
  records::platform::Platform& system = records::platform::current();
  const std::string svg = accuracy::plot_svg({FIGURES + 2, std::size_t(settings.NMAX - 1)});
  int error = 0;
  const bool written = write_whole(system, handle, svg, error);
  int close_error = 0;
  const bool closed = system.close_file(handle, close_error);
  if (written && closed) return;
  records::stop_with_message(std::string(program.name) + ": cannot write the plot file " +
                                 velm::command_line::quoted(path) + ": " + reason(written ? close_error : error),
                             records::exit_failure);
}
