// Real output fields: convert_real against snprintf, per field, on one array
// of floats like those the programs print (solutions near 1, coefficients
// up to a few thousand) plus a spread over the whole range.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "records/real_output.h"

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
  state.counters["per_field"] = benchmark::Counter(
      static_cast<double>(values().size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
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

void with_snprintf(benchmark::State& state, const char* format) {
  char field[64];
  for (auto _ : state) {
    for (float v : values()) {
      std::snprintf(field, sizeof field, format, static_cast<double>(v));
      benchmark::DoNotOptimize(field);
    }
  }
  per_field(state);
}

void BM_ours_F10_5(benchmark::State& state) { ours(state, {records::RealLayout::fixed, 10, 5, 0}); }
void BM_snprintf_F10_5(benchmark::State& state) { with_snprintf(state, "%10.5f"); }
void BM_ours_1PE12_4(benchmark::State& state) { ours(state, {records::RealLayout::exponent, 12, 4, 1}); }
void BM_snprintf_E12_4(benchmark::State& state) { with_snprintf(state, "%12.4E"); }

BENCHMARK(BM_ours_F10_5);
BENCHMARK(BM_snprintf_F10_5);
BENCHMARK(BM_ours_1PE12_4);
BENCHMARK(BM_snprintf_E12_4);

}  // namespace

BENCHMARK_MAIN();
