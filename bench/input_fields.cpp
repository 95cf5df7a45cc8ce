// SPDX-License-Identifier: MIT
// F10.0 field conversion against skipping the field's leading blanks and
// calling std::from_chars on the rest, on the same ten columns: the replies
// a user types to the coefficient prompts ("typical"), and fields of 8 to 10
// digits ("long").
#include <benchmark/benchmark.h>

#include <array>
#include <charconv>
#include <cstring>
#include <string_view>

#include "records/conversions/input_fields.h"

namespace {

// The entry with two leading blanks is the one that makes the skipping loop in with_from_chars
// move.
constexpr std::array<std::string_view, 16> typical = {
    "1", "-2",  "3.5",    "0.25",  "-12.75", "100",    "1e3",       "-4.5E-2",
    "7", "0.1", "-0.333", "2.5e1", "42",     "1.0E10", "123456.78", "  -9",
};

constexpr std::array<std::string_view, 16> long_fields = {
    "123456.789", "-9876.5432", "3.14159265", "1234567890", "0.12345678", "-.98765432", "27182818.3", "99999999.9",
    "0.33333333", "-1.4142136", "60221407.6", "6.6260701",  "-299792458", "1.60217663", "91093837.0", "-8.3144626",
};

using Fields = std::array<std::array<char, 10>, 16>;

// Each typed number as the ten columns of its field, blank-filled.
constexpr Fields columns(const std::array<std::string_view, 16>& typed) {
  Fields fields{};
  for (std::size_t i = 0; i < typed.size(); ++i) {
    fields[i].fill(' ');
    // The copy has no length check, so a typed number must have at most ten characters; "-2"
    // becomes those two characters and eight trailing blanks.
    for (std::size_t j = 0; j < typed[i].size(); ++j) fields[i][j] = typed[i][j];
  }
  return fields;
}

// Static storage, since the registered benchmarks hold references to these arrays until they run.
const Fields typical_columns = columns(typical);
const Fields long_columns = columns(long_fields);

void ours(benchmark::State& state, const Fields& fields) {
  for (auto _ : state) {
    for (const auto& field : fields) {
      float value = 0.0f;
      // All ten columns go in, trailing blanks included; the 0 is the d of F10.0.
      const int error = records::read_real_field({field.data(), field.size()}, 0, value);
      benchmark::DoNotOptimize(error);
      benchmark::DoNotOptimize(value);
    }
  }
  // Counts fields, 16 to an iteration, so the reported rate is per field.
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(fields.size()));
}

void with_from_chars(benchmark::State& state, const Fields& fields) {
  for (auto _ : state) {
    for (const auto& field : fields) {
      const char* first = field.data();
      const char* const last = field.data() + field.size();
      while (first < last && *first == ' ') ++first;
      float value = 0.0f;
      // std::from_chars accepts no leading blanks, hence the skip above, and stops by itself at
      // the first trailing one. For "  -9" first has moved on by two, to the minus sign.
      const auto result = std::from_chars(first, last, value);
      benchmark::DoNotOptimize(result);
      benchmark::DoNotOptimize(value);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(fields.size()));
}

// Initialising this variable registers the benchmarks before main runs them. std::cref hands over
// references; plain arguments would be copied.
const auto registered = [] {
  benchmark::RegisterBenchmark("typical/ours", ours, std::cref(typical_columns));
  benchmark::RegisterBenchmark("typical/from_chars", with_from_chars, std::cref(typical_columns));
  benchmark::RegisterBenchmark("long/ours", ours, std::cref(long_columns));
  benchmark::RegisterBenchmark("long/from_chars", with_from_chars, std::cref(long_columns));
  return 0;
}();

}  // namespace

BENCHMARK_MAIN();
