// SPDX-License-Identifier: MIT
// The files that options ask for beside the console output (--plot,
// --json): created before the run, so that a name that cannot be used
// stops the program before anything happens, and written whole at the end.
#pragma once

#include <string>
#include <string_view>

#include "programs/command_line.h"

namespace velm::output_file {

// Creates the file at `path`, or ends the process with "NAME: cannot
// create the WHAT 'PATH': REASON" and exit code 2. Returns its handle.
int create(const command_line::Program& program, std::string_view what, const std::string& path);

// Writes all of `text` into the file and closes it; a failure ends the run
// with "NAME: cannot write the WHAT 'PATH': REASON" and exit code 255.
void write(const command_line::Program& program, std::string_view what, const std::string& path, int handle,
           std::string_view text);

}  // namespace velm::output_file
