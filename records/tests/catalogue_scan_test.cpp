// SPDX-License-Identifier: MIT
// The message catalogue's scanner on catalogue bytes of its own: which lines
// hold the wanted number's message and what of the line the message is,
// whether the bytes come whole or one at a time.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "records/run/catalogue.h"

namespace records {
namespace {

struct ScanCase {
  const char* name;
  std::string bytes;
  int wanted;
  std::optional<std::string> message;  // none: the catalogue lacks it
};

const ScanCase scan_cases[] = {
    {"blank_separates", "2533 Zero repeat.\n", 2533, "Zero repeat."},
    {"tab_separates", "2533\tZero repeat.\n", 2533, "Zero repeat."},
    {"blanks_and_tabs_before_and_between", " \t 2533 \t Zero repeat.\n", 2533, "Zero repeat."},
    {"inner_blanks_kept", "2533 Zero  repeat .\n", 2533, "Zero  repeat ."},
    {"trailing_blanks_dropped", "2533 Zero repeat.   \n", 2533, "Zero repeat."},
    {"carriage_return_dropped", "2533 Zero repeat.\r\n", 2533, "Zero repeat."},
    {"blanks_before_the_carriage_return_dropped", "2533 Zero repeat. \r\n", 2533, "Zero repeat."},
    {"negative_number", "1 One.\n-1 End of input.\n", -1, "End of input."},
    {"negative_is_another_number", "-1 End of input.\n", 1, std::nullopt},
    {"comment_holds_no_message", "# 2533 in a comment\n2533 Zero repeat.\n", 2533, "Zero repeat."},
    {"comment_alone", "#2533 in a comment\n", 2533, std::nullopt},
    {"number_without_text", "2533\n2533 The second.\n", 2533, "The second."},
    {"number_glued_to_text", "2533x Zero repeat.\n", 2533, std::nullopt},
    {"longer_number", "25330 Longer.\n", 2533, std::nullopt},
    {"number_beyond_every_int", "99999999999999999999 Huge.\n", 2533, std::nullopt},
    {"first_line_of_the_number_wins", "2533 First.\n2533 Second.\n", 2533, "First."},
    {"last_line_without_its_end", "2532 Other.\n2533 Last.", 2533, "Last."},
    {"empty_catalogue", "", 2533, std::nullopt},
    {"long_text_cut", "2533 " + std::string(message_capacity + 40, 'x') + "\n", 2533,
     std::string(message_capacity, 'x')},
};

void PrintTo(const ScanCase& c, std::ostream* os) { *os << c.name; }

// The message the scanner finds when fed `bytes` in blocks of `block`.
std::optional<std::string> scan(const std::string& bytes, int wanted, std::size_t block) {
  CatalogueScan s(wanted);
  for (std::size_t at = 0; at < bytes.size(); at += block)
    if (s.feed(std::string_view(bytes).substr(at, block))) return std::string(s.message());
  if (s.finish()) return std::string(s.message());
  return std::nullopt;
}

class CatalogueScanner : public ::testing::TestWithParam<ScanCase> {};

TEST_P(CatalogueScanner, FindsTheMessageWhateverTheBlocks) {
  const ScanCase& c = GetParam();
  EXPECT_EQ(scan(c.bytes, c.wanted, c.bytes.size() + 1), c.message) << "fed whole";
  EXPECT_EQ(scan(c.bytes, c.wanted, 1), c.message) << "fed a byte at a time";
}

INSTANTIATE_TEST_SUITE_P(Lines, CatalogueScanner, ::testing::ValuesIn(scan_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace records
