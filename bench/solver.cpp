// What the exact extended-precision update costs: GAUSSJ against the same
// elimination with plain single-precision updates, orders 8 and 32, one
// right-hand side, on a well-conditioned random system.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "solver/extended.h"
#include "solver/gaussj.h"

namespace {

using solver::Logical;
using solver::logical_false;

// A diagonally dominant system with its rows in random order, so that the
// pivots need interchanges and the unscrambling has work to do.
struct System {
  explicit System(std::int32_t n) : n(n), a(std::size_t(n * n)), b(std::size_t(n)) {
    std::mt19937 random{std::uint32_t(n)};
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    std::vector<std::int32_t> order(static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n; ++i) order[std::size_t(i)] = i;
    std::shuffle(order.begin(), order.end(), random);
    for (std::int32_t i = 0; i < n; ++i) {
      for (std::int32_t j = 0; j < n; ++j)
        a[std::size_t(j * n + i)] = value(random) + (order[std::size_t(i)] == j ? float(n) : 0.0f);
      b[std::size_t(i)] = value(random);
    }
  }
  std::int32_t n;
  std::vector<float> a;  // column by column, leading dimension n
  std::vector<float> b;
};

// GAUSSJ's elimination with a plain float update A(ll, l) - d * A(c, l):
// the product rounded to single precision, then the difference.
void gaussj_plain(float* A, float* B, std::int32_t* IW, std::int32_t N, std::int32_t NDIM, std::int32_t M) {
  auto at = [NDIM](std::int32_t i, std::int32_t j) { return std::ptrdiff_t(j - 1) * NDIM + (i - 1); };
  for (std::int32_t k = 1; k <= N; ++k) IW[at(k, 3)] = 0;
  for (std::int32_t i = 1; i <= N; ++i) {
    float big = 0.0f;
    std::int32_t r = 0;
    std::int32_t c = 0;
    for (std::int32_t j = 1; j <= N; ++j) {
      if (IW[at(j, 3)] != 0) continue;
      for (std::int32_t k = 1; k <= N; ++k) {
        if (IW[at(k, 3)] != 0) continue;
        if (std::fabs(A[at(j, k)]) > big) {
          big = std::fabs(A[at(j, k)]);
          r = j;
          c = k;
        }
      }
    }
    if (c == 0) return;
    IW[at(c, 3)] += 1;
    IW[at(i, 1)] = r;
    IW[at(i, 2)] = c;
    if (r != c) {
      for (std::int32_t l = 1; l <= N; ++l) std::swap(A[at(r, l)], A[at(c, l)]);
      for (std::int32_t l = 1; l <= M; ++l) std::swap(B[at(r, l)], B[at(c, l)]);
    }
    const float p = A[at(c, c)];
    A[at(c, c)] = 1.0f;
    for (std::int32_t l = 1; l <= N; ++l) A[at(c, l)] = A[at(c, l)] / p;
    for (std::int32_t l = 1; l <= M; ++l) B[at(c, l)] = B[at(c, l)] / p;
    for (std::int32_t ll = 1; ll <= N; ++ll) {
      if (ll == c) continue;
      const float d = A[at(ll, c)];
      A[at(ll, c)] = 0.0f;
      for (std::int32_t l = 1; l <= N; ++l) A[at(ll, l)] = A[at(ll, l)] - d * A[at(c, l)];
      for (std::int32_t l = 1; l <= M; ++l) B[at(ll, l)] = B[at(ll, l)] - d * B[at(c, l)];
    }
  }
  for (std::int32_t L = N; L >= 1; --L) {
    const std::int32_t pivot_row = IW[at(L, 1)];
    const std::int32_t pivot_column = IW[at(L, 2)];
    if (pivot_row == pivot_column) continue;
    for (std::int32_t k = 1; k <= N; ++k) std::swap(A[at(k, pivot_row)], A[at(k, pivot_column)]);
  }
}

template <bool extended>
void solve(benchmark::State& state) {
  const System system(std::int32_t(state.range(0)));
  std::vector<float> a(system.a.size());
  std::vector<float> b(system.b.size());
  std::vector<std::int32_t> iw(std::size_t(system.n * 3));
  const std::int32_t one = 1;
  const std::int32_t iout = 6;
  Logical sing = logical_false;
  for (auto _ : state) {
    std::copy(system.a.begin(), system.a.end(), a.begin());
    std::copy(system.b.begin(), system.b.end(), b.begin());
    if constexpr (extended) {
      solver::GAUSSJ<376>(a.data(), b.data(), iw.data(), system.n, system.n, one, sing, iout);
    } else {
      gaussj_plain(a.data(), b.data(), iw.data(), system.n, system.n, one);
    }
    benchmark::DoNotOptimize(a.data());
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
  if (sing != logical_false) state.SkipWithError("singular");
  // Multiply-subtract operations of the reduction: N (N - 1) (N + M) per solve.
  const double n = double(system.n);
  state.counters["updates"] = benchmark::Counter(n * (n - 1) * (n + 1), benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(solve<true>)->Name("GAUSSJ/extended")->Arg(8)->Arg(32);
BENCHMARK(solve<false>)->Name("GAUSSJ/plain_float")->Arg(8)->Arg(32);

// The reduction step alone, as GAUSSJ's loops run it (with their loop
// hints on x86-64): every row but the pivot row, along the row (stride N),
// with the same small multipliers each time.
template <bool extended>
void reduce(benchmark::State& state) {
  const System system(std::int32_t(state.range(0)));
  const std::int32_t n = system.n;
  std::vector<float> a = system.a;
  std::vector<float> d(std::size_t(n), 0x1p-20f);
  const std::int32_t c = n / 2;  // the pivot row
  float* A = a.data();
  auto at = [n](std::int32_t i, std::int32_t j) { return std::ptrdiff_t(j - 1) * n + (i - 1); };
  for (auto _ : state) {
    for (std::int32_t ll = 1; ll <= n; ++ll) {
      if (ll == c) continue;
      const float m = d[std::size_t(ll - 1)];
      if constexpr (extended) {
#if defined(__clang__)
#pragma clang loop vectorize(disable) interleave(disable)
#else
#pragma GCC unroll 4
#endif
        for (std::int32_t l = 1; l <= n; ++l) A[at(ll, l)] = solver::extended_update(A[at(ll, l)], m, A[at(c, l)]);
      } else {
        for (std::int32_t l = 1; l <= n; ++l) A[at(ll, l)] = A[at(ll, l)] - m * A[at(c, l)];
      }
    }
    benchmark::DoNotOptimize(a.data());
    benchmark::ClobberMemory();
  }
  state.counters["updates"] =
      benchmark::Counter(double(n) * double(n - 1), benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(reduce<true>)->Name("reduction/extended")->Arg(32);
BENCHMARK(reduce<false>)->Name("reduction/plain_float")->Arg(32);

}  // namespace

BENCHMARK_MAIN();
