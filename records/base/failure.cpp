// SPDX-License-Identifier: MIT
#include "records/base/failure.h"

#include <cstdlib>

namespace records {
namespace {

FailureReport installed = nullptr;

}  // namespace

void install_failure_report(FailureReport report) noexcept { installed = report; }

void fail_run(int error, FailureSite site) {
  if (installed != nullptr) installed(error, site);
  // A report returns only if it broke its promise; there is nothing left to
  // end the run with.
  std::abort();
}

}  // namespace records
