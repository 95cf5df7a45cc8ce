// SPDX-License-Identifier: MIT
// Steps 2 to 4 of GAUSSJ (pivot search, interchanges, normalisation,
// reduction, unscrambling) built for several instruction sets, and the
// choice among them for the running CPU.
#pragma once

#include <cstdint>

namespace solver::detail {

// The instruction sets the elimination is built for. baseline: SSE2 on
// x86-64, NEON on aarch64, the compiler's generic vectors elsewhere; avx2:
// x86-64 CPUs that have AVX2 and FMA, chosen at run time; avx2_one_block:
// the same lanes in the loops that serve a single block of rows best (order
// 8; see Loop in elimination_lanes.h), right at every order.
enum class Lanes { baseline, avx2, avx2_one_block };

// The elimination of GAUSSJ on A (N x N), B (N x M) and IW, all with leading
// dimension NDIM, each update a - d * x by the exact rule of extended
// precision (extended.h). Returns false, at once, at the first step whose
// pivot search finds no candidate: the matrix is singular.
using Elimination = bool (*)(float* A, float* B, std::int32_t* IW, std::int32_t N, std::int32_t NDIM, std::int32_t M);

// Whether the running CPU has the instructions of `lanes` and they are
// built into this program.
bool runs(Lanes lanes);

// The elimination on `lanes`, or null where runs(lanes) is false.
Elimination elimination(Lanes lanes);

// What GAUSSJ uses for order N on this CPU: the AVX2 lanes from order 8 up,
// where they fill (at 8 in the loops for one block), the baseline's four
// below (measured: bench/solver.cpp).
Lanes lanes_for(std::int32_t N);

}  // namespace solver::detail
