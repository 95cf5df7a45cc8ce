// SPDX-License-Identifier: MIT
// The exact update through the baseline lanes (SSE2, NEON or generic).
#include "solver/tests/lane_kernels.h"
#include "solver/tests/lane_update.h"

namespace solver::tests {

extern const LaneUpdate baseline_lane_update = &detail::exact_update_lanes<detail::Vectors<4>>;

}  // namespace solver::tests
