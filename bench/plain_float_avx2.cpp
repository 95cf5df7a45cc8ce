// SPDX-License-Identifier: MIT
// The plain-float elimination on the AVX2 lanes, from two blocks of rows up.
#include "bench/plain_float_lanes.h"

namespace bench {

extern const solver::detail::Elimination avx2_plain_float =
    &solver::detail::eliminate<solver::detail::Vectors<8>, solver::detail::PlainUpdate, solver::detail::Loop::quick>;

}  // namespace bench
