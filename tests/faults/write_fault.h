// Standard output that fails on purpose, at the system-call boundary of a
// real program: the program runs under a tracer that counts its writev and
// write calls on fd 1 and makes the chosen ones fail. The programs need no
// switch for it, and it works on statically linked executables.
#pragma once

#include <string>
#include <vector>

#include "tests/support/child_process.h"

namespace velm::faults {

enum class WriteFaultMode {
  refuse,     // nothing is written; the call fails with ENOSPC
  split,      // only the first part of the call is written (the first of
              // several buffers, else the first half of the bytes), and
              // every later faulty call is refused
  interrupt,  // nothing is written; the call fails with EINTR
};

struct WriteFault {
  WriteFaultMode mode;
  long first_call;  // the first faulty call on fd 1, counted from 1
  bool once;        // only that call; otherwise it and every later one
};

// Whether this build can trace its programs (a native x86-64 build).
bool write_faults_available();

// Runs `argv` with standard input empty, standard output and standard error
// kept, the catalogue of the sources, and `fault` on standard output.
test::ChildResult run_with_write_fault(const std::vector<std::string>& argv, const WriteFault& fault);

}  // namespace velm::faults
