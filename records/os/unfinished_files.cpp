// SPDX-License-Identifier: MIT
#include "records/os/unfinished_files.h"

#include <atomic>

#include "records/platform.h"

namespace records {
namespace {

// Read by the break handler: lock-free atomic pointers, each place empty or
// holding one path.
std::atomic<const char*> held[most_unfinished_files];
static_assert(std::atomic<const char*>::is_always_lock_free);

}  // namespace

bool hold_unfinished_file(const char* path) noexcept {
  for (std::atomic<const char*>& place : held) {
    const char* empty = nullptr;
    if (place.compare_exchange_strong(empty, path)) return true;
  }
  return false;
}

void let_go_unfinished_file(const char* path) noexcept {
  for (std::atomic<const char*>& place : held) {
    const char* expected = path;
    place.compare_exchange_strong(expected, nullptr);
  }
}

void remove_unfinished_files() noexcept {
  for (std::atomic<const char*>& place : held)
    if (const char* path = place.exchange(nullptr); path != nullptr) platform::current().remove_file(path);
}

}  // namespace records
