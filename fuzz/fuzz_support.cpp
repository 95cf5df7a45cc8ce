// SPDX-License-Identifier: MIT
#include "fuzz/fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "records/run/catalogue.h"
#include "records/statements/input_line.h"
#include "tests/support/scripted_platform.h"

namespace velm::fuzz {
namespace {

constexpr std::size_t calls_kept = 1 << 16;

// The platform of the whole fuzz run, made by prepare_run.
velm::test::ScriptedPlatform* scripted = nullptr;
// For each kept call on standard output: whether standard error held a report.
std::vector<bool> report_before_call;
std::vector<WriteCall> kept_calls;
std::string project_catalogue;
// How standard output takes its bytes for the current run; read by
// take_output, which prepare_run installs once as the stream's plan, so that
// no reset makes a new one.
OutputPlan plan;

velm::test::ScriptedPlatform& system() {
  if (scripted == nullptr) fail_check("prepare_run was not called", __FILE__, __LINE__);
  return *scripted;
}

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

velm::test::WriteStep take_output(const velm::test::WriteOffer& offer) {
  using velm::test::WriteStep;
  if (report_before_call.size() < scripted->output.kept_calls)
    report_before_call.push_back(!scripted->error.bytes.empty());
  if (plan.interrupt_call != 0 && offer.call == std::size_t(plan.interrupt_call)) return WriteStep::interrupted();
  const std::size_t room = plan.accept_bytes > offer.taken ? plan.accept_bytes - offer.taken : 0;
  if (room == 0) return WriteStep::refused(ENOSPC);
  return WriteStep::at_most(plan.chunk_bytes != 0 ? std::min(room, plan.chunk_bytes) : room);
}

}  // namespace

int run_until_exit(void (*body)(void*), void* context) {
  const std::optional<int> code = velm::test::ScriptedPlatform::run([&] { body(context); });
  return code.value_or(no_exit);
}

void reset_streams(const OutputPlan& output, Calls calls) {
  velm::test::ScriptedPlatform& s = system();
  for (velm::test::ScriptedStream* stream : {&s.output, &s.error}) {
    stream->bytes.clear();
    stream->calls.clear();
    stream->taken = stream->call_count = 0;
    stream->kept_bytes = output_capacity;
    stream->kept_calls = 0;
  }
  s.output.kept_calls = calls == Calls::kept ? calls_kept : 0;
  report_before_call.clear();
  plan = output;
}
bool output_calls(std::span<const WriteCall>& calls) {
  const velm::test::ScriptedPlatform& s = system();
  kept_calls.clear();
  for (std::size_t i = 0; i < s.output.calls.size(); ++i)
    kept_calls.push_back({s.output.calls[i].offset, s.output.calls[i].first_part, report_before_call[i]});
  calls = kept_calls;
  return s.output.call_count == s.output.calls.size();
}

std::string_view standard_output_bytes() { return system().output.bytes; }
std::string_view standard_error_bytes() { return system().error.bytes; }

void set_standard_input(std::span<const std::uint8_t> bytes, bool regular_file) {
  velm::test::ScriptedInput& in = system().input;
  // A fresh input, its buffer kept for the next one.
  std::string buffer = std::move(in.bytes);
  in = {};
  in.bytes = std::move(buffer);
  in.bytes.assign(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  in.kind = regular_file ? records::platform::InputKind::regular_file : records::platform::InputKind::stream;
  records::prepare_input();
}

std::size_t input_position() { return system().input.position; }

std::string_view unread_input() {
  const velm::test::ScriptedInput& in = system().input;
  return std::string_view(in.bytes).substr(std::min(in.position, in.bytes.size()));
}

void set_catalogue(std::optional<std::string_view> bytes) {
  system().catalogues[VELM_MESSAGES_FILE] = {velm::test::ScriptedCatalogue::Kind::file,
                                             bytes ? std::string(*bytes) : project_catalogue};
}

void prepare_run() {
  static velm::test::ScriptedPlatform platform;
  scripted = &platform;
  // Every failure report looks its message up in the project's catalogue, so
  // an error number without a message shows up as exit code 252.
  std::ifstream in(VELM_MESSAGES_FILE, std::ios::binary);
  std::ostringstream catalogue;
  catalogue << in.rdbuf();
  project_catalogue = catalogue.str();
  if (project_catalogue.empty()) fail_check("the message catalogue cannot be read", __FILE__, __LINE__);
  set_catalogue(std::nullopt);
  platform.environment_variables[records::messages_variable] = VELM_MESSAGES_FILE;
  platform.set_floating_point_control();
  platform.output.plan = take_output;
  // Every allocation an input makes must be freed within it: an input that
  // ends with more allocations than frees is run again to look for a leak.
  // The log of catalogue paths would keep one string from each report to
  // the next input.
  platform.log_catalogues = false;
  platform.output.bytes.reserve(output_capacity);
  platform.error.bytes.reserve(output_capacity);
  platform.output.calls.reserve(calls_kept);
  report_before_call.reserve(calls_kept);
}

void prepare_statement_run() {
  prepare_run();
  static records::Routine main_routine{"FUZZ"};
}

Report checked_report(int exit_code, std::string_view text, int statement) {
  FUZZ_CHECK(exit_code == 255);
  const Report report = parse_report(text);
  FUZZ_CHECK(report.well_formed);
  FUZZ_CHECK(report.statement == statement);
  return report;
}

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
