// SPDX-License-Identifier: MIT
// The eight-lane elimination in its simple loops, for order 8 (kernels_for
// chooses). A translation unit of its own, built with
// the same options as elimination_avx2.cpp: with both forms in one unit, the
// compiler inlined less into the other, and an order-32 solve took 9.9
// instead of 9.3 us.
#include "solver/elimination_lanes.h"

namespace solver::detail {

extern const Kernels avx2_one_block_kernels = kernels_of_width<8, Loop::simple>();

}  // namespace solver::detail
