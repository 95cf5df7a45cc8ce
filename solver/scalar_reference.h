// SPDX-License-Identifier: MIT
// The elimination as GAUSSJ did it before it was vectorised: row by row,
// one scalar update at a time, on the x87 unit where there is one (with the
// software rule elsewhere). Not part of the programs: it is the reference
// the tests hold the vectorised elimination against, bit for bit, and what
// the benchmark compares it with.
#pragma once

#include <cstdint>

namespace solver {

// Steps 2 to 4 of GAUSSJ on A, B and IW (leading dimension NDIM); false at
// the first step that finds no pivot.
bool eliminate_scalar(float* A, float* B, std::int32_t* IW, std::int32_t N, std::int32_t NDIM, std::int32_t M);

}  // namespace solver
