// SPDX-License-Identifier: MIT
// Compares the record layer's real conversions with the reference ones of
// records/reference, spread over threads.
//
// Output (the default): convert_real for every bit pattern in a range (all
// 2^32 by default) under F10.5, F9.5 and 1PE12.4, and the 18-digit string of
// every finite pattern.
//
// Input (--input): for the midpoint between every finite non-negative float
// and the float above it (the lower one's bits in a range, all 0 ... 7f7fffff
// by default), read_real_field on its first 18 significant digits, on those
// plus one unit in the 18th digit, the same with 16 digits and, where it has
// at most 18 significant digits, on the midpoint itself, each typed in a
// field as wide as it. The
// reference conversion must give the float below, the float above, and the
// even one of the two at an exact tie, and the layer the same as the
// reference.
//
//   real_sweep [--input] [--threads N] [FIRST LAST]    (FIRST, LAST: hex bit patterns)
//   real_sweep [--input] [--threads N] --sample COUNT
//
// A sample takes COUNT patterns k * STEP (mod the range's size), k = 0 ...
// COUNT - 1, with STEP the odd number nearest above size / COUNT: spread
// evenly over every exponent and sign, and with every pattern of low bits.
//
// Prints progress on standard error, each mismatch (up to 50) with its bit
// pattern, and a summary; exits with 0 when nothing differed, 1 otherwise.
#include <algorithm>
#include <atomic>
#include <charconv>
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

#include "records/base/bit_cast.h"
#include "records/conversions/input_fields.h"
#include "records/conversions/real_digits.h"
#include "records/conversions/real_output.h"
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
constexpr std::uint64_t all_patterns = 0x1'0000'0000u;
constexpr std::uint64_t finite_non_negative = 0x7f800000u;  // floats with a float above them
constexpr std::uint64_t ten18 = 1'000'000'000'000'000'000u;

struct Sweep;
using Check = void (*)(Sweep&, std::uint32_t);

struct Sweep {
  Check check;
  std::uint64_t first;
  std::uint64_t end;       // one past the last index
  std::uint64_t step = 1;  // pattern = index * step (mod size)
  std::uint64_t size;      // the patterns there are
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

// --- Output ----------------------------------------------------------------------

void check_output(Sweep& sweep, std::uint32_t bits) {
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

// --- Input -----------------------------------------------------------------------

std::string hex(std::uint32_t bits) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08x", bits);
  return text;
}

// digits x 10^exponent as typed: with the point after the first digit and an
// exponent, or (`plain`) the digits alone, with an exponent unless it is 0.
std::string_view typed_form(std::uint64_t digits, int exponent, bool plain, std::span<char, 48> out) {
  char text[24] = {};
  const auto digits_end = std::to_chars(text, text + sizeof text, digits).ptr;
  const auto count = static_cast<int>(digits_end - text);
  char* at = out.data();
  if (plain) {
    at = std::copy(text, digits_end, at);
  } else {
    *at++ = text[0];
    *at++ = '.';
    at = std::copy(text + 1, digits_end, at);
    exponent += count - 1;
  }
  if (!plain || exponent != 0) {
    *at++ = 'E';
    at = std::to_chars(at, out.data() + out.size(), exponent).ptr;
  }
  return {out.data(), static_cast<std::size_t>(at - out.data())};
}

// Reads digits x 10^exponent typed as `typed_form` writes it; the reference
// must give `expected`, and the layer the reference's float.
void read_back(Sweep& sweep, std::uint32_t below, const char* what, std::uint64_t digits, int exponent, bool plain,
               std::uint32_t expected) {
  char text[48];
  const std::string_view typed = typed_form(digits, exponent, plain, text);
  const std::uint32_t want = reference::nearest_float_bits(digits, exponent);
  if (want != expected) {
    report(sweep, below, (std::string("the reference, ") + what).c_str(), hex(want) + " from " + std::string(typed),
           hex(expected) + " as the midpoint's neighbours give it");
  }
  float value = -1.0f;
  const int error = records::read_real_field(typed, 0, value);
  const std::uint32_t got = records::bit_cast<std::uint32_t>(value);
  if (error != 0 || got != want) {
    report(sweep, below, what,
           std::string(typed) + " read as " + (error != 0 ? "error " + std::to_string(error) : hex(got)), hex(want));
  }
}

// The midpoint between the float with bits `below` and the next one up.
void check_midpoint(Sweep& sweep, std::uint32_t below) {
  const std::uint32_t above = below + 1;
  const std::uint32_t even = (below & 1) == 0 ? below : above;
  // below = m x 2^q, and the midpoint (2m + 1) x 2^(q - 1).
  const int biased = static_cast<int>(below >> 23);
  const std::uint64_t m = (below & 0x7fffffu) | (biased != 0 ? 0x800000u : 0);
  const int q = std::max(biased, 1) - 150;
  const reference::Expansion x = reference::expand(2 * m + 1, q - 1);

  // The first 18 digits: the midpoint itself when it has no more significant
  // ones, else a value between it and the float below; one unit more in the
  // last digit lies between the midpoint and the float above. The same with
  // 16 digits, which a double holds: one double operation rounds them, often
  // onto the midpoint itself, where only the exact value can decide.
  int significant = x.count;
  while (x.digit[significant - 1] == 0) --significant;
  std::uint64_t first = 0;
  for (int i = 0; i < 18; ++i) first = first * 10 + (i < significant ? x.digit[i] : 0);
  struct Cut {
    int kept;
    const char* digits;
    const char* above;
  };
  for (const Cut cut :
       {Cut{18, "first 18 digits", "18 digits and one unit"}, Cut{16, "first 16 digits", "16 digits and one unit"}}) {
    std::uint64_t digits = first, limit = ten18;
    for (int i = cut.kept; i < 18; ++i) digits /= 10, limit /= 10;
    const int exponent = x.exponent - cut.kept;  // digits x 10^exponent
    read_back(sweep, below, cut.digits, digits, exponent, false, significant > cut.kept ? below : even);
    const bool carry = digits + 1 == limit;
    read_back(sweep, below, cut.above, carry ? limit / 10 : digits + 1, exponent + (carry ? 1 : 0), false, above);
  }

  if (significant <= 18) {
    std::uint64_t exact = first;
    for (int i = significant; i < 18; ++i) exact /= 10;
    read_back(sweep, below, "the midpoint", exact, x.exponent - significant, true, even);
  }
}

// --- The sweep -------------------------------------------------------------------

void work(Sweep& sweep) {
  for (;;) {
    const std::uint64_t begin = sweep.next.fetch_add(chunk);
    if (begin >= sweep.end) return;
    const std::uint64_t end = std::min(begin + chunk, sweep.end);
    for (std::uint64_t b = begin; b < end; ++b)
      sweep.check(sweep, static_cast<std::uint32_t>(b * sweep.step % sweep.size));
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
  bool input = false;
  std::uint64_t first = 0, last = 0, sample = 0;
  std::vector<const char*> range;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--threads") == 0 && i + 1 < argc) {
      threads = static_cast<unsigned>(std::max(1, std::atoi(argv[++i])));
    } else if (std::strcmp(argv[i], "--sample") == 0 && i + 1 < argc) {
      sample = std::strtoull(argv[++i], nullptr, 10);
    } else if (std::strcmp(argv[i], "--input") == 0) {
      input = true;
    } else {
      range.push_back(argv[i]);
    }
  }
  const std::uint64_t size = input ? finite_non_negative : all_patterns;
  last = size - 1;
  if ((range.size() != 0 && range.size() != 2) ||
      (range.size() == 2 &&
       (!parse_hex(range[0], first) || !parse_hex(range[1], last) || first > last || last >= size)) ||
      (sample != 0 && (!range.empty() || sample > size))) {
    std::fprintf(stderr,
                 "usage: %s [--input] [--threads N] [FIRST LAST | --sample COUNT]   (hex bit patterns, inclusive;\n"
                 "       with --input the lower float of each midpoint, at most 7f7fffff)\n",
                 argv[0]);
    return 2;
  }

  Sweep sweep;
  sweep.check = input ? check_midpoint : check_output;
  sweep.size = size;
  if (sample != 0) {
    first = 0;
    last = sample - 1;
    sweep.step = (size / sample) | 1;
  }
  sweep.first = first;
  sweep.end = last + 1;
  sweep.next = first;
  const std::uint64_t total = sweep.end - first;
  const char* what = input ? "midpoints above the floats" : "patterns";
  const char* how = input ? "read back from their digits" : "under F10.5, F9.5, 1PE12.4";
  if (sweep.step == 1) {
    std::printf("real_sweep: %s 0x%08llx ... 0x%08llx (%llu) %s, %u threads\n", what,
                static_cast<unsigned long long>(first), static_cast<unsigned long long>(last),
                static_cast<unsigned long long>(total), how, threads);
  } else {
    std::printf("real_sweep: a sample of %llu %s, every 0x%llx-th, %s, %u threads\n",
                static_cast<unsigned long long>(total), what, static_cast<unsigned long long>(sweep.step), how,
                threads);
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
    std::fprintf(stderr, "\r  %6.2f%%  %llu done  %.0f s elapsed, about %.0f s left, %llu mismatches ",
                 100.0 * static_cast<double>(done) / static_cast<double>(total), static_cast<unsigned long long>(done),
                 seconds, eta, static_cast<unsigned long long>(sweep.mismatches.load()));
  }
  for (std::thread& t : pool) t.join();

  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const std::uint64_t mismatches = sweep.mismatches.load();
  std::fprintf(stderr, "\n");
  if (input) {
    std::printf(
        "real_sweep: %llu midpoints, each read back from four or five decimal forms, in %.1f s: "
        "%llu mismatches\n",
        static_cast<unsigned long long>(total), seconds, static_cast<unsigned long long>(mismatches));
  } else {
    std::printf(
        "real_sweep: %llu patterns, %llu fields and the digits of each finite one compared in %.1f s: "
        "%llu mismatches\n",
        static_cast<unsigned long long>(total), static_cast<unsigned long long>(3 * total), seconds,
        static_cast<unsigned long long>(mismatches));
  }
  return mismatches == 0 ? 0 : 1;
}
