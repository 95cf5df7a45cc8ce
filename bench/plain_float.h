// SPDX-License-Identifier: MIT
// GAUSSJ's elimination with every update a - d * x in plain single
// precision (a rounded product, then a rounded difference), in the same
// loops and lanes as the exact one: what the benchmarks set beside GAUSSJ to
// show what exactness costs. Built into the benchmarks only.
#pragma once

#include "solver/elimination.h"

namespace bench {

// The plain-float elimination on `lanes`, or null where they do not run.
solver::detail::Elimination plain_float_elimination(solver::detail::Lanes lanes);

}  // namespace bench
