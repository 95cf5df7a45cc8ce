// F10.0 field conversion against the C library's strtof on the same typed
// numbers: the replies a user gives to the coefficient prompts.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "records/input_fields.h"

namespace {

constexpr std::array<std::string_view, 16> typed = {
    "1",      "-2",      "3.5",     "0.25",   "-12.75", "100",    "1e3",       "-4.5E-2",
    "7",      "0.1",     "-0.333",  "2.5e1",  "42",     "1.0E10", "123456.78", "  -9",
};

// Each typed number as the ten columns of its field, and as a C string.
struct Fields {
  std::array<std::array<char, 10>, typed.size()> columns;
  std::array<std::array<char, 11>, typed.size()> strings;

  Fields() {
    for (std::size_t i = 0; i < typed.size(); ++i) {
      columns[i].fill(' ');
      std::memcpy(columns[i].data(), typed[i].data(), typed[i].size());
      strings[i] = {};
      std::memcpy(strings[i].data(), columns[i].data(), columns[i].size());
    }
  }
};

const Fields fields;

void BM_ReadRealField(benchmark::State& state) {
  for (auto _ : state) {
    for (const auto& field : fields.columns) {
      float value = 0.0f;
      const int error = records::read_real_field({field.data(), field.size()}, 0, value);
      benchmark::DoNotOptimize(error);
      benchmark::DoNotOptimize(value);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(typed.size()));
}
BENCHMARK(BM_ReadRealField);

void BM_Strtof(benchmark::State& state) {
  for (auto _ : state) {
    for (const auto& string : fields.strings) {
      char* end = nullptr;
      float value = std::strtof(string.data(), &end);
      benchmark::DoNotOptimize(end);
      benchmark::DoNotOptimize(value);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(typed.size()));
}
BENCHMARK(BM_Strtof);

}  // namespace

BENCHMARK_MAIN();
