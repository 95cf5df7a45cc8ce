// SPDX-License-Identifier: MIT
// Compares convert_real with the reference conversion for every bit pattern
// in a range (all 2^32 by default) under F10.5, F9.5 and 1PE12.4, and the
// 18-digit string of every finite pattern, spread over threads.
//
//   real_sweep [--threads N] [FIRST LAST]     (FIRST, LAST: hex bit patterns)
//   real_sweep [--threads N] --sample COUNT
//
// A sample takes COUNT patterns k * STEP (mod 2^32), k = 0 ... COUNT - 1, with
// STEP the odd number nearest above 2^32 / COUNT: spread evenly over every
// exponent and sign, and with every pattern of low bits.
//
// Prints progress on standard error, each mismatch (up to 50) with its bit
// pattern, and a summary; exits with 0 when nothing differed, 1 otherwise.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "records/bit_cast.h"
#include "records/real_digits.h"
#include "records/real_output.h"
#include "records/reference/real_reference.h"

namespace {

struct Descriptor {
  const char* name;
  records::RealField field;
};

constexpr Descriptor descriptors[] = {
    {"F10.5", {records::RealLayout::fixed, 10, 5, 0}},
    {"F9.5", {records::RealLayout::fixed, 9, 5, 0}},
    {"1PE12.4", {records::RealLayout::exponent, 12, 4, 1}},
};

constexpr std::uint64_t chunk = 1 << 16;
constexpr std::uint64_t reported_limit = 50;

struct Sweep {
  std::uint64_t first;
  std::uint64_t end;       // one past the last pattern
  std::uint64_t step = 1;  // pattern = index * step (mod 2^32)
  std::atomic<std::uint64_t> next;
  std::atomic<std::uint64_t> done{0};
  std::atomic<std::uint64_t> mismatches{0};
  std::mutex report;
};

void report(Sweep& sweep, std::uint32_t bits, const char* what, std::string_view got, std::string_view want) {
  if (sweep.mismatches.fetch_add(1) >= reported_limit) return;
  std::lock_guard lock(sweep.report);
  std::fprintf(stderr, "\nmismatch: bits 0x%08x %s: got \"%.*s\", reference \"%.*s\"\n", bits, what,
               static_cast<int>(got.size()), got.data(), static_cast<int>(want.size()), want.data());
}

void check(Sweep& sweep, std::uint32_t bits) {
  const std::uint32_t magnitude = bits & 0x7fffffffu;
  const bool finite = magnitude < 0x7f800000u;
  const float value = records::bit_cast<float>(bits);

  reference::Significand s{};
  if (finite) {
    s = reference::round_to_18(reference::expand(magnitude));
    const records::DigitString d = records::decimal_digits(value);
    std::uint64_t digits = 0;
    for (char c : d.digits) digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
    if (digits != s.digits || d.exponent != s.exponent) {
      const std::string got = std::string(d.digits.begin(), d.digits.end()) + " E" + std::to_string(d.exponent);
      const std::string want = std::to_string(s.digits) + " E" + std::to_string(s.exponent);
      report(sweep, bits, "18 digits", got, want);
    }
  }
  for (const Descriptor& d : descriptors) {
    char field[16];
    records::convert_real(value, d.field, std::span(field, static_cast<std::size_t>(d.field.width)));
    const char layout = d.field.layout == records::RealLayout::fixed ? 'F' : 'E';
    const std::string want = finite ? reference::field(s, (bits >> 31) != 0 && magnitude != 0, layout, d.field.width,
                                                       d.field.decimals, d.field.scale)
                                    : reference::field(bits, layout, d.field.width, d.field.decimals, d.field.scale);
    const std::string_view got(field, static_cast<std::size_t>(d.field.width));
    if (got != want) report(sweep, bits, d.name, got, want);
  }
}

void work(Sweep& sweep) {
  for (;;) {
    const std::uint64_t begin = sweep.next.fetch_add(chunk);
    if (begin >= sweep.end) return;
    const std::uint64_t end = std::min(begin + chunk, sweep.end);
    for (std::uint64_t b = begin; b < end; ++b) check(sweep, static_cast<std::uint32_t>(b * sweep.step));
    sweep.done.fetch_add(end - begin);
  }
}

bool parse_hex(const char* text, std::uint64_t& value) {
  char* end = nullptr;
  value = std::strtoull(text, &end, 16);
  return end != text && *end == '\0' && value <= 0xffffffffu;
}

}  // namespace

int main(int argc, char** argv) {
  unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  std::uint64_t first = 0, last = 0xffffffffu, sample = 0;
  std::vector<const char*> range;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--threads") == 0 && i + 1 < argc) {
      threads = static_cast<unsigned>(std::max(1, std::atoi(argv[++i])));
    } else if (std::strcmp(argv[i], "--sample") == 0 && i + 1 < argc) {
      sample = std::strtoull(argv[++i], nullptr, 10);
    } else {
      range.push_back(argv[i]);
    }
  }
  if ((range.size() != 0 && range.size() != 2) ||
      (range.size() == 2 && (!parse_hex(range[0], first) || !parse_hex(range[1], last) || first > last)) ||
      (sample != 0 && (!range.empty() || sample > 0x1'0000'0000u))) {
    std::fprintf(stderr, "usage: %s [--threads N] [FIRST LAST | --sample COUNT]   (hex bit patterns, inclusive)\n",
                 argv[0]);
    return 2;
  }

  Sweep sweep;
  if (sample != 0) {
    first = 0;
    last = sample - 1;
    sweep.step = (0x1'0000'0000u / sample) | 1;
  }
  sweep.first = first;
  sweep.end = last + 1;
  sweep.next = first;
  const std::uint64_t total = sweep.end - first;
  if (sweep.step == 1) {
    std::printf("real_sweep: patterns 0x%08llx ... 0x%08llx (%llu) under F10.5, F9.5, 1PE12.4, %u threads\n",
                static_cast<unsigned long long>(first), static_cast<unsigned long long>(last),
                static_cast<unsigned long long>(total), threads);
  } else {
    std::printf("real_sweep: a sample of %llu patterns, every 0x%llx-th, under F10.5, F9.5, 1PE12.4, %u threads\n",
                static_cast<unsigned long long>(total), static_cast<unsigned long long>(sweep.step), threads);
  }
  std::fflush(stdout);

  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t) pool.emplace_back(work, std::ref(sweep));

  while (sweep.done.load() < total) {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const std::uint64_t done = sweep.done.load();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double eta = done == 0 ? 0.0 : seconds * static_cast<double>(total - done) / static_cast<double>(done);
    std::lock_guard lock(sweep.report);
    std::fprintf(stderr, "\r  %6.2f%%  %llu patterns  %.0f s elapsed, about %.0f s left, %llu mismatches ",
                 100.0 * static_cast<double>(done) / static_cast<double>(total), static_cast<unsigned long long>(done),
                 seconds, eta, static_cast<unsigned long long>(sweep.mismatches.load()));
  }
  for (std::thread& t : pool) t.join();

  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const std::uint64_t mismatches = sweep.mismatches.load();
  std::fprintf(stderr, "\n");
  std::printf(
      "real_sweep: %llu patterns, %llu fields and the digits of each finite one compared in %.1f s: "
      "%llu mismatches\n",
      static_cast<unsigned long long>(total), static_cast<unsigned long long>(3 * total), seconds,
      static_cast<unsigned long long>(mismatches));
  return mismatches == 0 ? 0 : 1;
}
