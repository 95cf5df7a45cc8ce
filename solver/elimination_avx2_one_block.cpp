// SPDX-License-Identifier: MIT
// The eight-lane elimination in its simple loops, for order 8 (lanes_for
// chooses), built with the same options as elimination_avx2.cpp. A
// translation unit of its own: with both forms in one unit, the compiler
// inlines less into the other (docs/DEVELOPING.md, "The solver's loops").
#include "solver/elimination_lanes.h"

namespace solver::detail {

extern const Elimination avx2_one_block_elimination = &eliminate<Vectors<8>, Exact, Loop::simple>;

}  // namespace solver::detail
