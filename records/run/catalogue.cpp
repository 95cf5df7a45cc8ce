// SPDX-License-Identifier: MIT
#include "records/run/catalogue.h"

#include <algorithm>

#include "records/platform.h"

namespace records {
namespace {
// Above the largest 32-bit int, 2147483647, yet small enough that ten times it plus a digit still
// fits a long long.
constexpr long long beyond_int = 10'000'000'000;
}  // namespace

bool CatalogueScan::feed(std::string_view bytes) noexcept {
  for (char c : bytes) {
    if (c != '\n') take(c);
    else if (end_line()) return true;
  }
  return false;
}

bool CatalogueScan::finish() noexcept { return end_line(); }

void CatalogueScan::take(char c) noexcept {
  switch (phase_) {
    case Phase::start:
      if (c == ' ' || c == '\t') return;
      // One minus is taken before the digits; a second one falls through to the digits phase,
      // which sends the line to skip.
      if (c == '-' && !negative_ && !seen_digit_) {
        negative_ = true;
        return;
      }
      phase_ = Phase::digits;
      [[fallthrough]];
    case Phase::digits:
      // With 12345678901 the first ten digits are held as 1234567890; the eleventh brings the
      // value to the bound, and further digits leave it there.
      if (c >= '0' && c <= '9') {
        seen_digit_ = true;
        // Held exactly up to a bound beyond every int: a longer number
        // matches none.
        number_ = std::min(number_ * 10 + (c - '0'), beyond_int);
        return;
      }
      phase_ = seen_digit_ && (c == ' ' || c == '\t') ? Phase::gap : Phase::skip;
      return;
    case Phase::gap:
      if (c == ' ' || c == '\t') return;
      phase_ = Phase::text;
      [[fallthrough]];
    case Phase::text:
      // Characters past the capacity are dropped, but the line is still followed to its LF.
      if (length_ < message_capacity) text_[length_++] = c;
      return;
    case Phase::skip: return;
  }
}

bool CatalogueScan::end_line() noexcept {
  // The sign is applied only here: "-12 TEXT" is gathered as 12 and compared as -12.
  const bool match = (phase_ == Phase::gap || phase_ == Phase::text) && (negative_ ? -number_ : number_) == wanted_;
  if (match) {
    while (length_ > 0 && (text_[length_ - 1] == '\r' || text_[length_ - 1] == ' ')) --length_;
    return true;
  }
  // A match returns before this reset, which keeps the text for message().
  phase_ = Phase::start;
  negative_ = seen_digit_ = false;
  number_ = 0;
  length_ = 0;
  return false;
}

namespace {

using Status = platform::IoResult::Status;

// Reads an opened catalogue through to the wanted line, at most
// catalogue_size_limit bytes of it (a file may grow after it was checked).
bool scan_catalogue(platform::Platform& system, int handle, CatalogueScan& scan) noexcept {
  char block[4096];
  std::uint64_t total = 0;
  for (;;) {
    const platform::IoResult r = system.read_catalogue(handle, block);
    if (r.status == Status::interrupted) continue;
    if (r.status != Status::done) return false;
    // A count of zero is the end of the file, where a last line without LF is still to be judged.
    if (r.count == 0) return scan.finish();
    total += r.count;
    // Bytes are counted before they are scanned, so a block that passes the limit is refused even
    // if it holds the wanted line; a total equal to the limit is accepted.
    if (total > platform::catalogue_size_limit) return false;
    if (scan.feed({block, r.count})) return true;
  }
}

Lookup look_up(platform::Platform& system, const char* path, CatalogueScan& scan) noexcept {
  const platform::CatalogueOpen opened = system.open_catalogue(path);
  switch (opened.status) {
    case platform::CatalogueOpen::Status::absent: return Lookup::no_catalogue;
    case platform::CatalogueOpen::Status::not_regular:
    case platform::CatalogueOpen::Status::too_large: return Lookup::unusable;
    case platform::CatalogueOpen::Status::opened: break;
  }
  // The scan has several ways out, so the handle is closed here, once, whatever the outcome.
  const bool found = scan_catalogue(system, opened.handle, scan);
  system.close_catalogue(opened.handle);
  return found ? Lookup::found : Lookup::unusable;
}

}  // namespace

Lookup find_message(CatalogueScan& scan) noexcept {
  platform::Platform& system = platform::current();
  if (const char* named = system.environment(messages_variable); named != nullptr && *named != '\0') {
    // An absent file has fed nothing to the scan, so the same scan can serve the next place.
    if (const Lookup result = look_up(system, named, scan); result != Lookup::no_catalogue) return result;
  }
  char path[4096];
  const std::size_t dir = system.executable_directory(path);
  if (dir == 0) return Lookup::no_catalogue;
  for (const std::string_view name : {std::string_view(messages_file), std::string_view(installed_messages)}) {
    // A path that does not fit is passed over, not cut: the installed name has 31 characters, so
    // with its NUL it fits behind a directory of up to 4064.
    if (dir + name.size() + 1 > sizeof path) continue;
    name.copy(path + dir, name.size());
    path[dir + name.size()] = '\0';
    if (const Lookup result = look_up(system, path, scan); result != Lookup::no_catalogue) return result;
  }
  return Lookup::no_catalogue;
}

}  // namespace records
