// SPDX-License-Identifier: MIT
// What the exact accuracy report costs: the whole assessment of one order-32
// system as the programs store and solve it (elimination on integers, the
// exact inverse, every figure), for the Hilbert system of VELM5 and for a
// random one, and the exact condition number of H(32).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "accuracy/assess.h"
#include "accuracy/hilbert.h"
#include "bench/random_system.h"
#include "solver/gaussj.h"

namespace {

// The order-32 Hilbert system in single precision, column by column, with
// the row sums as right-hand side, and what GAUSSJ makes of it.
struct Solved {
  static constexpr std::int32_t n = 32;
  std::vector<float> a = std::vector<float>(n * n), b = std::vector<float>(n);
  std::vector<float> inverse, solution;
  solver::Logical singular = solver::logical_false;
  Solved() {
    for (std::int32_t i = 0; i < n; ++i)
      for (std::int32_t j = 0; j < n; ++j) a[std::size_t(j * n + i)] = 1.0f / float(i + j + 1);
    for (std::int32_t i = 0; i < n; ++i) {
      float sum = 0.0f;
      for (std::int32_t j = 0; j < n; ++j) sum = sum + a[std::size_t(j * n + i)];
      b[std::size_t(i)] = sum;
    }
    solve();
  }
  // The random system of bench_solver instead.
  explicit Solved(const bench::System& random) : a(random.a), b(random.b) { solve(); }
  void solve() {
    inverse = a;
    solution = b;
    std::vector<std::int32_t> iw(n * 3);
    const std::int32_t one = 1, unit = 6;
    solver::GAUSSJ<0>(inverse.data(), solution.data(), iw.data(), n, n, one, singular, unit);
  }
};

void assess(benchmark::State& state, const Solved& s) {
  for (auto _ : state) {
    accuracy::Assessment a =
        accuracy::assess({s.n, 1, s.n, s.a.data(), s.b.data(), s.inverse.data(), s.solution.data()}, s.singular != 0);
    benchmark::DoNotOptimize(a);
  }
}
void order32_assess(benchmark::State& state) { assess(state, Solved()); }
BENCHMARK(order32_assess)->Name("order32/assess")->Unit(benchmark::kMillisecond);

void order32_random_assess(benchmark::State& state) { assess(state, Solved(bench::System(32))); }
BENCHMARK(order32_random_assess)->Name("order32/random/assess")->Unit(benchmark::kMillisecond);

void order32_hilbert_condition(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(accuracy::hilbert_condition_rounded(32));
}
BENCHMARK(order32_hilbert_condition)->Name("order32/hilbert_condition")->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
