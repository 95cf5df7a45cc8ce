// SPDX-License-Identifier: MIT
// The platform of the run: the build's own implementation unless a test or
// a fuzz target has installed another.
#include "records/platform.h"

namespace records::platform {
namespace {

Platform* installed = nullptr;

}  // namespace

Platform& current() noexcept { return installed != nullptr ? *installed : native(); }

Platform* install(Platform* platform) noexcept {
  Platform* previous = installed;
  installed = platform;
  return previous;
}

}  // namespace records::platform
