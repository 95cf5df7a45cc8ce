// SPDX-License-Identifier: MIT
// Fuzz target: the message catalogue scanner on bytes of its own.
//
// Input: byte 0 chooses the wanted number (below 17: the error numbers of
// the record layer and 4001; else bytes 2-5 as a 32-bit number), byte 1 the
// size of the blocks the scanner is fed (1 to 256); the rest is the
// catalogue. The scanner must find the same message whatever the blocks, the
// same as a plain reading of the catalogue rules kept here as the
// reference, and the failure report's search must agree with both.
#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "records/run/catalogue.h"
#include "records/base/errors.h"

namespace {

bool blank(char c) { return c == ' ' || c == '\t'; }

// The message of `line` when it is the line of `wanted`.
std::optional<std::string_view> reference_line(std::string_view line, int wanted) {
  std::size_t at = 0;
  while (at < line.size() && blank(line[at])) ++at;
  bool negative = false;
  if (at < line.size() && line[at] == '-') {
    negative = true;
    ++at;
    while (at < line.size() && blank(line[at])) ++at;
  }
  const std::size_t digits = at;
  long long value = 0;
  while (at < line.size() && line[at] >= '0' && line[at] <= '9') {
    value = std::min(value * 10 + (line[at] - '0'), 10'000'000'000LL);
    ++at;
  }
  if (at == digits || at == line.size() || !blank(line[at])) return std::nullopt;
  if ((negative ? -value : value) != wanted) return std::nullopt;
  while (at < line.size() && blank(line[at])) ++at;
  std::string_view text = line.substr(at, records::message_capacity);
  while (!text.empty() && (text.back() == '\r' || text.back() == ' ')) text.remove_suffix(1);
  return text;
}

std::optional<std::string_view> reference(std::string_view catalogue, int wanted) {
  for (;;) {
    const std::size_t end = catalogue.find('\n');
    if (auto text = reference_line(catalogue.substr(0, end), wanted)) return text;
    if (end == std::string_view::npos) return std::nullopt;
    catalogue.remove_prefix(end + 1);
  }
}

std::optional<std::string> scan(std::string_view catalogue, int wanted, std::size_t block) {
  records::CatalogueScan s(wanted);
  for (std::size_t at = 0; at < catalogue.size(); at += block)
    if (s.feed(catalogue.substr(at, block))) return std::string(s.message());
  if (s.finish()) return std::string(s.message());
  return std::nullopt;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  velm::fuzz::prepare_run();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 6) return 0;
  int wanted;
  constexpr std::size_t known = std::size(records::error::statement_errors);
  if (data[0] < known) wanted = records::error::statement_errors[data[0]];
  else if (data[0] == known) wanted = records::error::no_fpu;
  else std::memcpy(&wanted, data + 2, sizeof wanted);
  const std::size_t block = std::size_t(data[1]) + 1;
  const std::string_view catalogue(reinterpret_cast<const char*>(data) + 6, size - 6);

  const std::optional<std::string_view> expected = reference(catalogue, wanted);
  const std::optional<std::string> whole = scan(catalogue, wanted, catalogue.size() + 1);
  const std::optional<std::string> blocks = scan(catalogue, wanted, block);
  FUZZ_CHECK(whole.has_value() == expected.has_value());
  FUZZ_CHECK(!expected || *whole == *expected);
  FUZZ_CHECK(whole == blocks);

  // The report's search, with this catalogue as the one VELM_MESSAGES names.
  velm::fuzz::set_catalogue(catalogue);
  records::CatalogueScan s(wanted);
  const records::Lookup found = records::find_message(s);
  FUZZ_CHECK(found == (expected ? records::Lookup::found : records::Lookup::unusable));
  FUZZ_CHECK(!expected || s.message() == *expected);
  velm::fuzz::set_catalogue(std::nullopt);
  return 0;
}
