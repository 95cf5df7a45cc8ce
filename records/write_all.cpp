// SPDX-License-Identifier: MIT
#include "records/write_all.h"

#include <algorithm>

namespace records {

// Sends the parts in order, resuming after partial writes, and returns the number of bytes
// accepted, which on an early stop is less than the total. It trims its own copies of the views as
// bytes go out, so the caller's stay unchanged.
std::size_t write_all(platform::Stream stream, std::span<const std::string_view> parts, int* error) noexcept {
  using Status = platform::IoResult::Status;
  constexpr std::size_t max_parts = 8;
  std::string_view left[max_parts];
  const std::size_t count = std::min(parts.size(), max_parts);
  std::copy_n(parts.begin(), count, left);

  platform::Platform& system = platform::current();
  if (error != nullptr) *error = 0;
  std::size_t first = 0, written = 0;
  for (;;) {
    while (first < count && left[first].empty()) ++first;
    if (first == count) return written;
    const platform::IoResult r = system.write_parts(stream, std::span(left + first, count - first));
    switch (r.status) {
      case Status::done:
        // A stream that takes nothing of a non-empty write takes nothing more.
        if (r.count == 0) return written;
        written += r.count;
        // With parts of 3 and 5 bytes and 4 taken, the first empties and `first` moves on; the
        // second loses 1 byte and the break keeps `first` there for the next write.
        for (std::size_t taken = r.count; taken > 0; ++first) {
          const std::size_t n = std::min(taken, left[first].size());
          left[first].remove_prefix(n);
          taken -= n;
          if (!left[first].empty()) break;
        }
        break;
      // Nothing was counted or trimmed, so the loop repeats the same write.
      case Status::interrupted: break;
      case Status::not_ready:
        if (!system.wait(stream, -1)) return written;
        break;
      case Status::failed:
        // Bytes from earlier writes still count, so an error can accompany a nonzero result.
        if (error != nullptr) *error = r.error;
        return written;
    }
  }
}

}  // namespace records
