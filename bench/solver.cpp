// SPDX-License-Identifier: MIT
// GAUSSJ against the same elimination in plain single precision (the same
// loops and vectors, a rounded product and a rounded difference) and against
// the scalar elimination on the x87 unit it replaced; orders 8 and 32, one
// right-hand side, a well-conditioned random system. Every iteration copies
// the system into the working arrays, as the programs do.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "bench/plain_float.h"
#include "bench/random_system.h"
#include "solver/elimination.h"
#include "solver/gaussj.h"
#include "solver/scalar_reference.h"

namespace {

// The working arrays of one call, on a cache line each, as the programs'
// static arrays are: a heap block's alignment would vary from one run to
// the next, and with it how many vectors straddle two lines.
template <std::int32_t N>
struct WorkingArrays {
  alignas(64) float a[N * N];
  alignas(64) float b[N];
  alignas(64) std::int32_t iw[N * 3];
};

// Runs `solve` on fresh copies of the system of order N.
template <std::int32_t N, class Solve>
void run(benchmark::State& state, Solve solve) {
  const bench::System system(N);
  static WorkingArrays<N> work;
  bool regular = true;
  for (auto _ : state) {
    std::copy(system.a.begin(), system.a.end(), work.a);
    std::copy(system.b.begin(), system.b.end(), work.b);
    regular &= solve(work.a, work.b, work.iw, system.n);
    benchmark::DoNotOptimize(work.a);
    benchmark::DoNotOptimize(work.b);
    benchmark::ClobberMemory();
  }
  if (!regular) state.SkipWithError("singular");
  // Multiply-subtract operations of the reduction: N (N - 1) (N + M) per solve.
  const double n = double(system.n);
  state.counters["updates"] = benchmark::Counter(n * (n - 1) * (n + 1), benchmark::Counter::kIsIterationInvariantRate);
}

template <std::int32_t N>
void exact(benchmark::State& state) {
  run<N>(state, [](float* a, float* b, std::int32_t* iw, std::int32_t n) {
    const std::int32_t one = 1;
    const std::int32_t iout = 6;
    solver::Logical sing;
    solver::GAUSSJ<376>(a, b, iw, n, n, one, sing, iout);
    return sing == solver::logical_false;
  });
}

template <std::int32_t N>
void plain_float(benchmark::State& state) {
  const auto eliminate = bench::plain_float_elimination(solver::detail::lanes_for(N));
  run<N>(state,
         [eliminate](float* a, float* b, std::int32_t* iw, std::int32_t n) { return eliminate(a, b, iw, n, n, 1); });
}

// The exact elimination on the baseline lanes (SSE2 on x86-64), to show what
// the AVX2 lanes gain.
template <std::int32_t N>
void exact_baseline(benchmark::State& state) {
  const auto eliminate = solver::detail::elimination(solver::detail::Lanes::baseline);
  run<N>(state,
         [eliminate](float* a, float* b, std::int32_t* iw, std::int32_t n) { return eliminate(a, b, iw, n, n, 1); });
}

template <std::int32_t N>
void x87_scalar(benchmark::State& state) {
  run<N>(state, [](float* a, float* b, std::int32_t* iw, std::int32_t n) {
    return solver::eliminate_scalar(a, b, iw, n, n, 1);
  });
}

// What a VELM5 run asks of the solver: the Hilbert systems of orders 2 to 32
// in arrays of 32 rows, with right-hand sides that sum their rows.
template <class Solve>
void hilbert_sequence(benchmark::State& state, Solve solve) {
  constexpr std::int32_t rows = 32;
  std::vector<float> hilbert(rows * rows);
  for (std::int32_t j = 0; j < rows; ++j)
    for (std::int32_t i = 0; i < rows; ++i) hilbert[std::size_t(j * rows + i)] = 1.0f / float(i + j + 1);
  static WorkingArrays<rows> work;
  for (auto _ : state) {
    for (std::int32_t n = 2; n <= rows; ++n) {
      std::copy(hilbert.begin(), hilbert.end(), work.a);
      for (std::int32_t i = 0; i < n; ++i) {
        float sum = 0.0f;
        for (std::int32_t j = 0; j < n; ++j) sum = sum + hilbert[std::size_t(j * rows + i)];
        work.b[i] = sum;
      }
      solve(work.a, work.b, work.iw, n);
      benchmark::DoNotOptimize(work.a);
      benchmark::ClobberMemory();
    }
  }
}

void hilbert_exact(benchmark::State& state) {
  hilbert_sequence(state, [](float* a, float* b, std::int32_t* iw, std::int32_t n) {
    const std::int32_t rows = 32;
    const std::int32_t one = 1;
    const std::int32_t iout = 6;
    solver::Logical sing;
    solver::GAUSSJ<376>(a, b, iw, n, rows, one, sing, iout);
  });
}

void hilbert_x87_scalar(benchmark::State& state) {
  hilbert_sequence(state, [](float* a, float* b, std::int32_t* iw, std::int32_t n) {
    solver::eliminate_scalar(a, b, iw, n, 32, 1);
  });
}

BENCHMARK(exact<8>)->Name("order8/exact");
BENCHMARK(plain_float<8>)->Name("order8/plain_float");
BENCHMARK(x87_scalar<8>)->Name("order8/x87_scalar");
BENCHMARK(exact_baseline<8>)->Name("order8/exact_baseline");
BENCHMARK(exact<32>)->Name("order32/exact");
BENCHMARK(plain_float<32>)->Name("order32/plain_float");
BENCHMARK(x87_scalar<32>)->Name("order32/x87_scalar");
BENCHMARK(exact_baseline<32>)->Name("order32/exact_baseline");
BENCHMARK(hilbert_exact)->Name("hilbert2to32/exact");
BENCHMARK(hilbert_x87_scalar)->Name("hilbert2to32/x87_scalar");

}  // namespace

BENCHMARK_MAIN();
