// SPDX-License-Identifier: MIT
// The exact update on its own through one instruction set's lanes, for the
// tests that hold the lanes against the x87 unit operand by operand;
// included by one translation unit per instruction set
// (lane_update_baseline.cpp, lane_update_avx2.cpp), built with the options
// of the elimination's own.
#pragma once

#include <cstdint>

#include "solver/update_rules.h"
#include "solver/vectors.h"

namespace solver::detail {
namespace {

// a[k] = a[k] - d[k] * x[k], k < n, W at a time, each vector by the rule the
// elimination would take for a step whose operands are these.
template <class V>
void exact_update_lanes(float* a, const float* d, const float* x, std::int32_t n) {
  using Reals = typename V::Reals;
  for (std::int32_t k0 = 0; k0 < n; k0 += V::width) {
    const int count = n - k0 < V::width ? int(n - k0) : V::width;
    const Reals multipliers = load<Reals>(d + k0, count);
    const Reals xs = load<Reals>(x + k0, count);
    const Reals as = load<Reals>(a + k0, count);
    using Update = Exact<V>;
    if constexpr (requires { typename Update::Fallback; }) {
      bool covered = true;
      for (int k = 0; k < count; ++k)
        covered &= Update::covers(least<V>(smaller_nonzero<V>(spread<V>(__builtin_inff()), spread<V>(multipliers[k]))),
                                  least<V>(smaller_nonzero<V>(spread<V>(__builtin_inff()), spread<V>(xs[k]))));
      if (!covered) {
        using Fallback = typename Update::Fallback;
        store(a + k0, Fallback(multipliers)(as, Fallback::column(xs)), count);
        continue;
      }
    }
    store(a + k0, Update(multipliers)(as, Update::column(xs)), count);
  }
}

}  // namespace
}  // namespace solver::detail
