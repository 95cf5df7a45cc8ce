// SPDX-License-Identifier: MIT
// Real output fields: convert_real against std::to_chars with the same
// precision, each writing into the same field of w columns (to_chars's text
// right-aligned, blanks on the left, asterisks when it is longer), on one
// array of floats like those the programs print (solutions near 1,
// coefficients up to a few thousand) plus a spread over the whole range.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "records/conversions/real_output.h"

namespace {

const std::vector<float>& values() {
  static const std::vector<float> v = [] {
    std::mt19937 random(42);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::uniform_real_distribution<float> decades(-30.0f, 30.0f);
    std::vector<float> out;
    for (int i = 0; i < 4096; ++i) {
      const int kind = i % 8;
      if (kind < 4) {
        out.push_back(1.0f + unit(random) * std::pow(10.0f, -1.0f - 5.0f * std::fabs(unit(random))));
      } else if (kind < 7) {
        out.push_back(unit(random) * std::pow(10.0f, 3.5f * std::fabs(unit(random))));
      } else {
        out.push_back(std::copysign(std::pow(10.0f, decades(random)), unit(random)));
      }
    }
    return out;
  }();
  return v;
}

void per_field(benchmark::State& state) {
  state.counters["per_field"] =
      benchmark::Counter(static_cast<double>(values().size()),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void ours(benchmark::State& state, records::RealField desc) {
  char field[16];
  for (auto _ : state) {
    for (float v : values()) {
      records::convert_real(v, desc, std::span(field, static_cast<std::size_t>(desc.width)));
      benchmark::DoNotOptimize(field);
    }
  }
  per_field(state);
}

void with_to_chars(benchmark::State& state, std::chars_format format, int precision, std::size_t width) {
  char field[16];
  char text[64];
  for (auto _ : state) {
    for (float v : values()) {
      const auto length =
          static_cast<std::size_t>(std::to_chars(text, text + sizeof text, v, format, precision).ptr - text);
      if (length > width) {
        std::memset(field, '*', width);
      } else {
        std::memset(field, ' ', width - length);
        std::memcpy(field + (width - length), text, length);
      }
      benchmark::DoNotOptimize(field);
    }
  }
  per_field(state);
}

const auto registered = [] {
  benchmark::RegisterBenchmark("F10_5/ours", ours, records::RealField{records::RealLayout::fixed, 10, 5, 0});
  benchmark::RegisterBenchmark("F10_5/to_chars", with_to_chars, std::chars_format::fixed, 5, std::size_t{10});
  benchmark::RegisterBenchmark("E12_4/ours", ours, records::RealField{records::RealLayout::exponent, 12, 4, 1});
  benchmark::RegisterBenchmark("E12_4/to_chars", with_to_chars, std::chars_format::scientific, 4, std::size_t{12});
  return 0;
}();

}  // namespace

BENCHMARK_MAIN();
