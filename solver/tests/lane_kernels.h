// SPDX-License-Identifier: MIT
// The vector lanes this CPU runs, by name, for the tests that hold each of
// them against the reference: the elimination GAUSSJ takes on them, and the
// exact update on its own through the same lanes (built for the tests only).
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "solver/elimination.h"

namespace solver::tests {

// a[k] = a[k] - d[k] * x[k], k < n, by the exact rule through one
// instruction set's lanes.
using LaneUpdate = void (*)(float* a, const float* d, const float* x, std::int32_t n);

struct Kernels {
  detail::Elimination exact;
  LaneUpdate exact_update;
};

// Every set of lanes that runs here, baseline first.
const std::vector<std::pair<const char*, const Kernels*>>& lane_kernels();

}  // namespace solver::tests
