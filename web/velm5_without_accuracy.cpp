// SPDX-License-Identifier: MIT
// ASSESS, ACCURACY and PLOT of VELM5's plain module, the one the page runs
// without --accuracy, --plot or --json: linked in place of the accuracy
// report, which is most of the module's bytes. The page runs those options
// with the whole program, so a run reaches these only when a host of the
// plain module passes them: it ends, after the classic output of order 2,
// with a message and the exit code of a refused argument.
#include "programs/command_line.h"
#include "programs/velm5/configuration.h"
#include "records/records.h"

namespace {

[[noreturn]] void refuse() {
  records::stop_with_message(
      std::string(BUILD.program) + ": this build has no accuracy report (--accuracy, --plot, --json)",
      velm::command_line::exit_usage);
}

}  // namespace

void ASSESS(float*, float*, float*, float*, std::int32_t&, solver::Logical&, accuracy::OrderFigures&,
            std::optional<std::string>&) {
  records::Routine self{"ASSESS"};
  refuse();
}

void ACCURACY(accuracy::OrderFigures*) {
  records::Routine self{"ACCURACY"};
  refuse();
}

void PLOT(accuracy::OrderFigures*, velm::OutputFile&) {
  records::Routine self{"PLOT"};
  refuse();
}
