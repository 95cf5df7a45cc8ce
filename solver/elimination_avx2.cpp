// SPDX-License-Identifier: MIT
// The elimination on x86-64 CPUs with AVX2: eight lanes, from two blocks of
// rows up (elimination_avx2_one_block.cpp has the form for one). Built with
// -mavx2 -mfma (nothing that changes how an expression rounds), and run only
// where the CPU reports both (elimination.cpp).
#include "solver/elimination_lanes.h"

namespace solver::detail {

extern const Elimination avx2_elimination = &eliminate<Vectors<8>, Exact, Loop::quick>;

}  // namespace solver::detail
