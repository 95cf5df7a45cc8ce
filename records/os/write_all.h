// SPDX-License-Identifier: MIT
// Writing to standard output or standard error until every byte is taken:
// the record layer's decisions about what one write attempt returns.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "records/platform.h"

namespace records {

// Writes `parts`, any number of them, to `stream` through the platform of
// the run: an interrupted call is made again, a stream that is not ready is
// waited for, a short write is continued with the bytes it did not take, and
// the parts beyond what one call takes go in the next. Stops at
// the first refusal (or a wait that fails). Returns the number of bytes
// written, all of them on success. When `error` is given, the system's error
// number of the refusal goes there (0 when the stream took nothing or could
// not be waited for).
//
// Async-signal-safe when the platform's calls are: no allocation, no lock.
std::size_t write_all(platform::Stream stream, std::span<const std::string_view> parts, int* error = nullptr) noexcept;

}  // namespace records
