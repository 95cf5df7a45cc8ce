// SPDX-License-Identifier: MIT
// The linear solver: in-place Gauss-Jordan elimination with full pivoting
// for several right-hand sides, and the exchange of two reals it uses.
#pragma once

#include <cstdint>
#include <cstring>

namespace solver {

// A one-byte logical: 0 is false, all bits set is true; a test treats any
// value other than 0 as true.
using Logical = std::uint8_t;
inline constexpr Logical logical_false = 0;
inline constexpr Logical logical_true = 0xFF;

namespace detail {
// GAUSSJ with the statement number of its singular record as a value.
void gaussj(float* A, float* B, std::int32_t* IW, const std::int32_t& N, const std::int32_t& NDIM,
            const std::int32_t& M, Logical& SING, const std::int32_t& IOUT, std::uint16_t singular_statement);
}  // namespace detail

// Solves A X = B for M right-hand sides (M <= 0: none) and inverts A of
// order N (N <= 0: nothing is done). A is NDIM x NDIM, B is NDIM x M and IW
// is NDIM x 3, all column by column with leading dimension NDIM >= N.
// Regular return: SING false, A holds the inverse and B the solutions.
// Singular matrix: the record " ERROR -- MATRIX IS SINGULAR" has been
// written on unit IOUT and SING is true; A, B and IW hold an interrupted
// elimination. Reads and writes nothing beyond the leading N rows (and N
// columns of A, M columns of B, 3 columns of IW); allocates nothing.
//
// SINGULAR_STATEMENT is the statement number that the singular record's
// write carries, each program's own (376 in VELM5, 365 in VELM3, ...):
//   self.call(CALL_GAUSSJ, solver::GAUSSJ<376>, AA, BB, IW, N, NDIM, ONE, SING, IOUT);
template <std::uint16_t SINGULAR_STATEMENT>
void GAUSSJ(float* A, float* B, std::int32_t* IW, const std::int32_t& N, const std::int32_t& NDIM,
            const std::int32_t& M, Logical& SING, const std::int32_t& IOUT) {
  detail::gaussj(A, B, IW, N, NDIM, M, SING, IOUT, SINGULAR_STATEMENT);
}

// Exchanges X and Y bit for bit. Through the bit patterns, so that no load
// or store of a real can touch a signalling NaN on its way. Always inlined:
// the elimination is built for several instruction sets, and no copy of
// SWAP built for one of them may serve another.
[[gnu::always_inline]] inline void SWAP(float& X, float& Y) {
  std::uint32_t x;
  std::uint32_t y;
  std::memcpy(&x, &X, sizeof x);
  std::memcpy(&y, &Y, sizeof y);
  std::memcpy(&X, &y, sizeof y);
  std::memcpy(&Y, &x, sizeof x);
}

}  // namespace solver
