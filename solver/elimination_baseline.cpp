// SPDX-License-Identifier: MIT
// The elimination on the instruction set every CPU of the target has: four
// lanes, SSE2 on x86-64, NEON on aarch64.
#include "solver/elimination_lanes.h"

namespace solver::detail {

extern const Elimination baseline_elimination = &eliminate<Vectors<4>, Exact, Loop::quick>;

}  // namespace solver::detail
