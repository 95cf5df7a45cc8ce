// SPDX-License-Identifier: MIT
// Fuzz target: a write statement with any format text and any items.
//
// Input: byte 0 and byte 1 say how standard output takes the record bytes
// (below); then the format text up to the first line feed ("-" alone: a
// list-directed statement); then one item per line:
//   i<decimal>  an integer        r<text>  a real, as strtof reads it
//   x<hex>      a real from its 32 bits
//   t<text>     a character variable        c<text>  a constant text
// Byte 0, bit 7 set: standard output takes only 4 * byte 1 bytes and refuses
// the rest; bits 0-2 when not 0: no call takes more than that many bytes;
// bits 3-6 when not 0: that call fails with EINTR. Bit 7 of byte 1: the
// statement's unit is the default unit (-1) instead of 6.
//
// The statement runs first on a stream that takes everything, then on the
// planned one. Both runs must end in records sent or in a well-formed failure
// report with a number that a write statement can fail with, and the planned
// run must send the same bytes up to where its stream refused them, failing
// there with 3032 (the line control bytes of a record) or 3033 (its text).
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"

namespace {

constexpr std::uint16_t statement_number = 77;

struct Item {
  char kind;  // 'i', 'r', 't' or 'c'
  std::int32_t integer = 0;
  float real = 0;
  std::size_t text_at = 0, text_size = 0;  // a text item's place in item_texts
};

// The items of the current input and their texts, in buffers that last the
// fuzz run.
std::vector<Item> items;
std::string item_texts;
std::string number_text;  // one number's digits, ended by a NUL for strtoll and strtof

void parse_items(std::string_view lines) {
  items.clear();
  item_texts.clear();
  while (!lines.empty()) {
    std::size_t end = lines.find('\n');
    std::string_view line = lines.substr(0, end);
    lines.remove_prefix(end == std::string_view::npos ? lines.size() : end + 1);
    if (line.empty()) continue;
    Item item{line[0]};
    const std::string_view value = line.substr(1);
    number_text.assign(value);
    switch (line[0]) {
      case 'i': {
        long long v = std::strtoll(number_text.c_str(), nullptr, 10);
        item.integer = std::int32_t(std::max<long long>(INT32_MIN, std::min<long long>(INT32_MAX, v)));
        break;
      }
      case 'r': item.real = std::strtof(number_text.c_str(), nullptr); break;
      case 'x': {
        std::uint32_t bits = std::uint32_t(std::strtoul(number_text.c_str(), nullptr, 16));
        std::memcpy(&item.real, &bits, sizeof bits);
        item.kind = 'r';
        break;
      }
      case 't':
      case 'c':
        item.text_at = item_texts.size();
        item.text_size = value.size();
        item_texts.append(value);
        break;
      default: continue;
    }
    items.push_back(item);
  }
}

// A record that the first run sent: where it begins in the output and how
// many of its bytes are line control.
struct Sent {
  std::size_t start;
  std::size_t control;
};

// One statement's run: how it ended and what reached the streams. The
// reference run keeps copies, since the planned run empties the streams;
// the planned run's views look at the streams themselves.
struct Run {
  int exit_code;
  std::string copies[2];
  std::string_view output;
  std::string_view report;
  bool complete;  // standard output kept every byte (and every call, where kept)
  std::vector<Sent> sent;
  std::size_t record_bytes;  // the output before the report began
};

// With Calls::kept, also where each record begins: the reference run on a
// stream that takes every call whole. `run` keeps its buffers from one input
// to the next.
void run_statement(const records::Statement& s, const velm::fuzz::OutputPlan& plan, velm::fuzz::Calls kept, Run& run) {
  auto body = [&] {
    records::begin_write(s);
    for (Item& item : items) {
      char* const text = item_texts.data() + item.text_at;
      switch (item.kind) {
        case 'i': records::transfer_integer(item.integer); break;
        case 'r': records::transfer_real(item.real); break;
        case 't': records::transfer_text(std::span<char>(text, item.text_size)); break;
        case 'c': records::transfer_text(std::string_view(text, item.text_size)); break;
      }
    }
    records::end_statement();
  };
  velm::fuzz::reset_streams(plan, kept);
  run.exit_code = velm::fuzz::run_until_exit(body);
  run.output = velm::fuzz::standard_output_bytes();
  run.report = velm::fuzz::standard_error_bytes();
  run.complete = run.output.size() < velm::fuzz::output_capacity;
  run.record_bytes = run.output.size();
  run.sent.clear();
  if (kept == velm::fuzz::Calls::not_kept) return;
  run.output = run.copies[0].assign(run.output);
  run.report = run.copies[1].assign(run.report);
  std::span<const velm::fuzz::WriteCall> calls;
  run.complete = velm::fuzz::output_calls(calls) && run.complete;
  // On a stream that takes every call whole, each call is one record, and
  // the calls after the report began end the open console line.
  for (const velm::fuzz::WriteCall& call : calls) {
    if (call.after_report) {
      run.record_bytes = call.offset;
      break;
    }
    run.sent.push_back({call.offset, call.first_part});
  }
}

bool write_error(int error) {
  switch (error) {
    case 2516:
    case 2525:
    case 2527:
    case 2532:
    case 2533:
    case 2548:
    case 3032:
    case 3033: return true;
    default: return false;
  }
}

// Checks how a run ended; returns the error number, or 0 when it returned.
int check_end(const Run& run) {
  if (run.exit_code == velm::fuzz::no_exit) {
    FUZZ_CHECK(run.report.empty());
    return 0;
  }
  const velm::fuzz::Report report = velm::fuzz::checked_report(run.exit_code, run.report, statement_number);
  FUZZ_CHECK(write_error(report.error));
  return report.error;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  velm::fuzz::prepare_statement_run();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  velm::fuzz::OutputPlan plan;
  const bool limited = (data[0] & 0x80) != 0;
  if (limited) plan.accept_bytes = std::size_t(data[1] & 0x7F) * 4;
  plan.chunk_bytes = data[0] & 7;
  plan.interrupt_call = (data[0] >> 3) & 15;
  const std::int32_t unit = (data[1] & 0x80) ? records::default_unit : 6;

  std::string_view text(reinterpret_cast<const char*>(data) + 2, size - 2);
  std::size_t format_end = text.find('\n');
  const std::string_view format = text.substr(0, format_end);
  parse_items(format_end == std::string_view::npos ? "" : text.substr(format_end + 1));
  const records::Statement s{statement_number, unit,
                             format == "-" ? std::nullopt : std::optional<std::string_view>(format)};

  static Run first, planned;
  run_statement(s, {}, velm::fuzz::Calls::kept, first);
  const int first_error = check_end(first);
  FUZZ_CHECK(first_error != 3032 && first_error != 3033);
  // A plan that takes everything is the reference run's: the statement would
  // only repeat it (begin_write opens the console line whatever the last run
  // left, and finding the format kept is what every other planned run does).
  if (data[0] == 0) return 0;

  run_statement(s, plan, velm::fuzz::Calls::not_kept, planned);
  const int planned_error = check_end(planned);
  if (!first.complete || !planned.complete) return 0;

  if (!limited || plan.accept_bytes >= first.record_bytes) {
    // Every record went out: the same end, the same bytes up to the report.
    FUZZ_CHECK(planned_error == first_error);
    FUZZ_CHECK(planned.output.substr(0, first.record_bytes) == first.output.substr(0, first.record_bytes));
    return 0;
  }
  // Refused within the record that holds byte accept_bytes: the bytes before
  // it went out, and nothing else.
  FUZZ_CHECK(planned.output == first.output.substr(0, plan.accept_bytes));
  std::size_t k = 0;
  while (k + 1 < first.sent.size() && first.sent[k + 1].start <= plan.accept_bytes) ++k;
  FUZZ_CHECK(k < first.sent.size());
  const Sent& cut = first.sent[k];
  FUZZ_CHECK(planned_error == (plan.accept_bytes < cut.start + cut.control ? 3032 : 3033));
  return 0;
}
