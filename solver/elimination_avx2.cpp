// SPDX-License-Identifier: MIT
// The elimination on x86-64 CPUs with AVX2: eight lanes, from two blocks of
// rows up (elimination_avx2_one_block.cpp has the form for one). This file
// alone is built with -mavx2 (nothing that changes how an expression
// rounds), and runs only where the CPU reports AVX2 (elimination.cpp).
#include "solver/elimination_lanes.h"

namespace solver::detail {

extern const Kernels avx2_kernels = kernels_of_width<8, Loop::quick>();

}  // namespace solver::detail
