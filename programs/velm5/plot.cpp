// SPDX-License-Identifier: MIT
// With --plot FILE: the figures of every order as an SVG picture in FILE,
// created before the run and written after the classic output.
#include <string>

#include "accuracy/plot.h"
#include "programs/output_file.h"
#include "programs/velm5/configuration.h"
#include "records/records.h"

int OPEN_PLOT(const velm::command_line::Program& program, const std::string& path) {
  return velm::output_file::create(program, "plot file", path);
}

void PLOT(accuracy::OrderFigures* FIGURES, const velm::command_line::Program& program, const std::string& path,
          int handle) {
  records::Routine self{"PLOT"};
  velm::output_file::write(program, "plot file", path, handle,
                           accuracy::plot_svg({FIGURES + 2, std::size_t(settings.NMAX - 1)}));
}
