// SPDX-License-Identifier: MIT
// ACCURACY of the plain modules of VELM3 and VELM4, the ones the page runs
// without --accuracy or --json: linked in place of the accuracy report,
// which is most of a module's bytes. The page runs those options with the
// whole program, so a run reaches this only when a host of the plain module
// passes them: it ends, after the first solution, with a message and the
// exit code of a refused argument.
#include <string>

#include "programs/command_line.h"
#include "programs/interactive/dialogue.h"
#include "records/records.h"

namespace velm::dialogue {

void ACCURACY(float*, float*, float*, float*, std::int32_t&, const std::int32_t&, Report& REPORT) {
  records::Routine self{"ACCURACY"};
  records::stop_with_message(std::string(REPORT.program) + ": this build has no accuracy report (--accuracy, --json)",
                             command_line::exit_usage);
}

}  // namespace velm::dialogue
