// SPDX-License-Identifier: MIT
// The plain-float elimination on the AVX2 lanes in the loops for one block.
#include "bench/plain_float_lanes.h"

namespace bench {

extern const solver::detail::Elimination avx2_one_block_plain_float =
    &solver::detail::eliminate<solver::detail::Vectors<8>, solver::detail::PlainUpdate, solver::detail::Loop::simple>;

}  // namespace bench
