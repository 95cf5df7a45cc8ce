// SPDX-License-Identifier: MIT
// The exact update through the AVX2 lanes.
#include "solver/tests/lane_kernels.h"
#include "solver/tests/lane_update.h"

namespace solver::tests {

extern const LaneUpdate avx2_lane_update = &detail::exact_update_lanes<detail::Vectors<8>>;

}  // namespace solver::tests
