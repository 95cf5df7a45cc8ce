// SPDX-License-Identifier: MIT
#include "records/os/write_all.h"

#include <algorithm>

namespace records {

std::size_t write_all(platform::Stream stream, std::span<const std::string_view> parts, int* error) noexcept {
  using Status = platform::IoResult::Status;
  platform::Platform& system = platform::current();
  if (error != nullptr) *error = 0;
  // parts[first] is the first part not written whole, `rest` what is left of it.
  std::size_t first = 0, written = 0;
  std::string_view rest = parts.empty() ? std::string_view() : parts[0];
  for (;;) {
    while (rest.empty()) {
      if (++first >= parts.size()) return written;
      rest = parts[first];
    }
    // One call takes at most max_write_parts parts; what it leaves of a longer
    // list is written by the next, as after a short write.
    std::string_view window[platform::max_write_parts];
    const std::size_t count = std::min(parts.size() - first, platform::max_write_parts);
    window[0] = rest;
    std::copy_n(parts.begin() + static_cast<std::ptrdiff_t>(first) + 1, count - 1, window + 1);
    const platform::IoResult r = system.write_parts(stream, std::span(window, count));
    switch (r.status) {
      case Status::done:
        // A stream that takes nothing of a non-empty write takes nothing more.
        if (r.count == 0) return written;
        written += r.count;
        for (std::size_t taken = r.count;;) {
          const std::size_t n = std::min(taken, rest.size());
          rest.remove_prefix(n);
          taken -= n;
          if (taken == 0) break;
          if (++first >= parts.size()) return written;
          rest = parts[first];
        }
        break;
      case Status::interrupted: break;
      case Status::not_ready:
        if (!system.wait(stream, -1)) return written;
        break;
      case Status::failed:
        if (error != nullptr) *error = r.error;
        return written;
    }
  }
}

}  // namespace records
