// SPDX-License-Identifier: MIT
// Files that a run is still writing (the temporary that will replace a plot
// file): every end of the run that comes before they are complete (the
// failure report, the break key, any stop) removes them, so that nothing
// half-written is left behind.
#pragma once

namespace records {

// The most files held at once.
inline constexpr int most_unfinished_files = 4;

// Holds `path`, which must stay valid and unchanged until it is let go;
// false when every place is taken.
bool hold_unfinished_file(const char* path) noexcept;

// `path` is complete, or removed already: the end of the run leaves it alone.
void let_go_unfinished_file(const char* path) noexcept;

// Removes every file still held. Async-signal-safe: the break handler calls
// it; only the platform's remove_file.
void remove_unfinished_files() noexcept;

}  // namespace records
