// SPDX-License-Identifier: MIT
#include "records/run/routine.h"

#include <algorithm>

#include "records/run/report.h"

namespace records {
namespace {
// The innermost running routine; the chain of callers hangs from it.
const Routine* innermost = nullptr;
}  // namespace

Routine::Routine(std::string_view name) noexcept : caller_(innermost) {
  std::fill(std::begin(name_), std::end(name_), ' ');
  name.substr(0, sizeof name_).copy(name_, sizeof name_);
  innermost = this;
  // The main routine's scope is the run: its failures go to the report.
  if (caller_ == nullptr) install_failure_report(report_failure);
}

Routine::~Routine() { innermost = caller_; }

const Routine* current_routine() noexcept { return innermost; }

}  // namespace records
