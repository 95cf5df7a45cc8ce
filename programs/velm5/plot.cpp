// SPDX-License-Identifier: MIT
// With --plot FILE: the figures of every order as an SVG picture in FILE,
// checked before the run and written after the classic output.
#include "accuracy/plot.h"
#include "programs/velm5/configuration.h"
#include "records/records.h"

void PLOT(accuracy::OrderFigures* FIGURES, velm::OutputFile& FILE) {
  records::Routine self{"PLOT"};
  FILE.append(accuracy::plot_svg({FIGURES + 2, std::size_t(settings.NMAX - 1)}));
  FILE.finish();
}
