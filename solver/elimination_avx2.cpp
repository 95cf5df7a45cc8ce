// SPDX-License-Identifier: MIT
// The elimination on x86-64 CPUs with AVX2: eight lanes. This file alone is
// built with -mavx2 (nothing that changes how an expression rounds), and
// runs only where the CPU reports AVX2 (elimination.cpp).
#include "solver/elimination_lanes.h"

namespace solver::detail {

extern const Kernels avx2_kernels = kernels_of_width<8>();

}  // namespace solver::detail
