// SPDX-License-Identifier: MIT
// What the exact accuracy report costs, on the order-32 Hilbert system as
// VELM5 stores and solves it and on a random order-32 system: the whole
// assessment (elimination on integers, the exact inverse, every figure), the
// integer elimination alone, and the exact condition number of H(32).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "accuracy/assess.h"
#include "accuracy/elimination.h"
#include "accuracy/exact.h"
#include "accuracy/hilbert.h"
#include "accuracy/products.h"
#include "bench/random_system.h"
#include "solver/gaussj.h"

namespace {

constexpr std::int32_t n = 32;

// A system column by column, leading dimension n, and what GAUSSJ makes of it.
struct Solved {
  std::vector<float> a, b;
  std::vector<float> inverse, solution;
  solver::Logical singular = solver::logical_false;
  Solved(std::vector<float> matrix, std::vector<float> constants) : a(std::move(matrix)), b(std::move(constants)) {
    inverse = a;
    solution = b;
    std::vector<std::int32_t> iw(n * 3);
    const std::int32_t one = 1, unit = 6;
    solver::GAUSSJ<0>(inverse.data(), solution.data(), iw.data(), n, n, one, singular, unit);
  }
  accuracy::StoredSystem stored() const { return {n, 1, n, a.data(), b.data(), inverse.data(), solution.data()}; }
  // [A | I | b] as the assessment hands it to the elimination.
  accuracy::ScaledSystem scaled() const { return accuracy::scaled_system({a.data(), n, n, n}, {b.data(), n, n, 1}); }
};

// The Hilbert matrix in single precision with its row sums as right-hand side.
Solved hilbert() {
  std::vector<float> a(n * n), b(n);
  for (std::int32_t i = 0; i < n; ++i)
    for (std::int32_t j = 0; j < n; ++j) a[std::size_t(j * n + i)] = 1.0f / float(i + j + 1);
  for (std::int32_t i = 0; i < n; ++i) {
    float sum = 0.0f;
    for (std::int32_t j = 0; j < n; ++j) sum = sum + a[std::size_t(j * n + i)];
    b[std::size_t(i)] = sum;
  }
  return {std::move(a), std::move(b)};
}

Solved random() {
  bench::System s(n);
  return {std::move(s.a), std::move(s.b)};
}

void assess(benchmark::State& state, const Solved& s) {
  for (auto _ : state) {
    accuracy::Assessment a = accuracy::assess(s.stored(), s.singular != 0);
    benchmark::DoNotOptimize(a);
  }
}

void eliminate(benchmark::State& state, const Solved& s) {
  const accuracy::ScaledSystem system = s.scaled();
  for (auto _ : state) {
    std::vector<accuracy::Integer> m = system.elements;
    const accuracy::Elimination e({m, system.n, system.columns});
    benchmark::DoNotOptimize(e.determinant());
  }
}

// The exact work behind the figures of one constant vector, done with the
// fast primitives: the elimination (d, d A^-1, d x*), E = I - X^ A, the
// residual r, |b| + |A||x^|, X^ r, |d| (|A||x*| + |b|), |d|^2 |A^-1| times
// that, and the row sums of |d A^-1|.
void primitives(benchmark::State& state, const Solved& s) {
  using namespace accuracy;
  const ScaledSystem system = s.scaled();
  const FloatMatrix A{s.a.data(), n, n, n}, X{s.inverse.data(), n, n, n};
  const FloatMatrix b{s.b.data(), n, n, 1}, x{s.solution.data(), n, n, 1};
  const std::vector<Dyadic> ones(std::size_t(n), Dyadic{1, 0});
  for (auto _ : state) {
    std::vector<Integer> m = system.elements;
    const IntegerRows rows{m, system.n, system.columns};
    const Elimination e(rows);
    const DyadicMatrix E = exact_identity_minus_product(X, A);
    const DyadicMatrix r = exact_residual(b, A, x);
    const DyadicMatrix scale = exact_magnitude_sum(b, A, x);
    const DyadicMatrix Xr = exact_product(X, r);
    DyadicMatrix y{n, 1, {}};
    for (std::int32_t i = 0; i < n; ++i) y.elements.push_back({rows(i, 2 * n), 0});
    DyadicMatrix w = exact_product(A, y, true);  // |A| |d x*|
    const Dyadic d = magnitude(Dyadic{e.determinant(), 0});
    for (std::int32_t i = 0; i < n; ++i)
      w.elements[std::size_t(i)] = w.elements[std::size_t(i)] + d * exact(std::abs(s.b[std::size_t(i)]));
    const std::vector<Dyadic> condition = magnitude_product(rows, n, system.scale, w.elements);
    const std::vector<Dyadic> norm = magnitude_product(rows, n, system.scale, ones);
    benchmark::DoNotOptimize(E);
    benchmark::DoNotOptimize(scale);
    benchmark::DoNotOptimize(Xr);
    benchmark::DoNotOptimize(condition);
    benchmark::DoNotOptimize(norm);
  }
}

// I - X^ A alone: the largest of the products.
void identity_minus_product(benchmark::State& state, const Solved& s) {
  const accuracy::FloatMatrix A{s.a.data(), n, n, n}, X{s.inverse.data(), n, n, n};
  for (auto _ : state) benchmark::DoNotOptimize(accuracy::exact_identity_minus_product(X, A));
}

void hilbert_condition(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(accuracy::hilbert_condition_rounded(n));
}

BENCHMARK_CAPTURE(assess, hilbert, hilbert())->Name("order32/assess")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(assess, random, random())->Name("order32/assess_random")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(eliminate, hilbert, hilbert())->Name("order32/eliminate")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(eliminate, random, random())->Name("order32/eliminate_random")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(primitives, hilbert, hilbert())->Name("order32/primitives")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(primitives, random, random())->Name("order32/primitives_random")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(identity_minus_product, random, random())
    ->Name("order32/identity_minus_product_random")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(hilbert_condition)->Name("order32/hilbert_condition")->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
