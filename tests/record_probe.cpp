// A test driver for the record layer: runs one statement, or one of a few
// fixed scenarios, as a program of its own, so that tests can look at the
// exact bytes, the failure report and the exit code.
//
//   record_probe write FORMAT ITEM...    ITEM: i:INT r:REAL t:TEXT ('-' as
//                                        FORMAT: list-directed)
//   record_probe read FORMAT KIND...     KIND: i, r or tN (a text of N);
//                                        prints what was stored, one per line
//   record_probe chain                   a failure two calls below the main
//   record_probe stop TEXT               a record, then the stop
//   record_probe prompt                  a prompt, then a read that waits
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "records/records.h"

namespace {

constexpr std::int32_t IOUT = 6;

std::optional<std::string_view> format_argument(const char* text) {
  if (std::strcmp(text, "-") == 0) return std::nullopt;
  return std::string_view(text);
}

void write_statement(int argc, char** argv) {
  records::begin_write({77, IOUT, format_argument(argv[2])});
  for (int i = 3; i < argc; ++i) {
    std::string_view item = argv[i];
    std::string_view value = item.substr(2);
    if (item.starts_with("i:")) {
      std::int32_t v = std::int32_t(std::strtol(argv[i] + 2, nullptr, 0));
      records::transfer_integer(v);
    } else if (item.starts_with("r:")) {
      float v = std::strtof(argv[i] + 2, nullptr);
      records::transfer_real(v);
    } else {
      std::vector<char> text(value.begin(), value.end());
      records::transfer_text(std::span<char>(text));
    }
  }
  records::end_statement();
}

void read_statement(int argc, char** argv) {
  std::int32_t integers[8] = {};
  float reals[8] = {};
  char texts[8][64];
  std::memset(texts, '.', sizeof texts);
  records::begin_read({88, records::default_unit, format_argument(argv[2])});
  for (int i = 3; i < argc && i < 11; ++i) {
    const char kind = argv[i][0];
    if (kind == 'i') records::transfer_integer(integers[i - 3]);
    else if (kind == 'r') records::transfer_real(reals[i - 3]);
    else records::transfer_text(std::span<char>(texts[i - 3], std::size_t(std::atoi(argv[i] + 1))));
  }
  records::end_statement();
  for (int i = 3; i < argc && i < 11; ++i) {
    const char kind = argv[i][0];
    if (kind == 'i') std::printf("i:%d\n", integers[i - 3]);
    else if (kind == 'r') std::printf("r:%a\n", double(reals[i - 3]));
    else std::printf("t:[%.*s]\n", std::atoi(argv[i] + 1), texts[i - 3]);
  }
}

void INNER() {
  records::Routine self{"INNER"};
  float x = 1.0f;
  records::begin_write({321, IOUT, "(I3)"});
  records::transfer_real(x);
  records::end_statement();
}

void MIDDLE() {
  records::Routine self{"MIDDLE"};
  self.call(0x0ABCD, INNER);
}

}  // namespace

int main(int argc, char** argv) {
  records::Routine self{"PROBE"};
  records::start_records();
  if (argc < 2) return 2;
  const std::string_view mode = argv[1];
  if (mode == "write" && argc >= 3) {
    write_statement(argc, argv);
  } else if (mode == "read" && argc >= 3) {
    read_statement(argc, argv);
  } else if (mode == "chain") {
    self.call(0x00123, MIDDLE);
  } else if (mode == "stop" && argc >= 3) {
    records::begin_write({5, IOUT, "(' LINE')"});
    records::end_statement();
    records::stop_with_text(argv[2]);
  } else if (mode == "prompt") {
    records::begin_write({6, IOUT, "(' ANSWER?  ')"});
    records::end_statement();
    char answer[1];
    records::begin_read({7, records::default_unit, "(A1)"});
    records::transfer_text(answer);
    records::end_statement();
  } else {
    return 2;
  }
  std::fflush(stdout);
  return 0;
}
