// SPDX-License-Identifier: MIT
// The plain-float elimination on the baseline lanes.
#include "bench/plain_float_lanes.h"

namespace bench {

extern const solver::detail::Elimination baseline_plain_float =
    &solver::detail::eliminate<solver::detail::Vectors<4>, solver::detail::PlainUpdate, solver::detail::Loop::quick>;

}  // namespace bench
