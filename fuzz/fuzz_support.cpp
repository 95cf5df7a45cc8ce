#include "fuzz/fuzz_support.h"

#include <cstdio>
#include <cstdlib>

namespace velm::fuzz {
namespace {

// Consumes `prefix` from the front of `text`; false when it is not there.
bool take(std::string_view& text, std::string_view prefix) {
  if (!text.starts_with(prefix)) return false;
  text.remove_prefix(prefix.size());
  return true;
}

// Consumes a decimal number, with a minus sign when `sign` allows one.
bool take_number(std::string_view& text, int& value, bool sign) {
  bool negative = sign && take(text, "-");
  std::size_t n = 0;
  long long v = 0;
  while (n < text.size() && n < 10 && text[n] >= '0' && text[n] <= '9') v = v * 10 + (text[n++] - '0');
  if (n == 0 || (n > 1 && text[0] == '0')) return false;
  text.remove_prefix(n);
  value = int(negative ? -v : v);
  return true;
}

}  // namespace

Report parse_report(std::string_view text) {
  Report report;
  if (!take(text, "\r\nError at line ") || !take_number(text, report.statement, false)) return report;
  if (!take(text, " in ") || text.size() < 8) return report;
  text.remove_prefix(8);
  if (!take(text, "  Error number ") || !take_number(text, report.error, true)) return report;
  if (!take(text, "\r\n      ")) return report;
  std::size_t end = text.find("\r\n");
  if (end == 0 || end == std::string_view::npos) return report;
  text.remove_prefix(end);
  report.well_formed = text == "\r\n";
  return report;
}

void fail_check(const char* what, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, what);
  std::abort();
}

}  // namespace velm::fuzz
