// SPDX-License-Identifier: MIT
// The random system that bench_solver and solver_count solve.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace bench {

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

}  // namespace bench
