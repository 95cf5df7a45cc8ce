// SPDX-License-Identifier: MIT
#include "solver/scalar_reference.h"

#include <cmath>

#include "solver/column_major.h"
#include "solver/extended.h"
#include "solver/gaussj.h"
#include "solver/pivot.h"

namespace solver {
namespace {

#if SOLVER_EXTENDED_X87
// The x87 unit is scalar: a vectorised loop (clang's choice) only shuttles
// the operands between SSE registers, the stack and the x87 registers, and
// is slower; unrolling spreads the loop's own instructions over four updates.
#if defined(__clang__)
#define UPDATE_LOOP _Pragma("clang loop vectorize(disable) interleave(disable)")
#else
#define UPDATE_LOOP _Pragma("GCC unroll 4")
#endif
inline float update(float a, float d, float x) { return extended_update_x87(a, d, x); }
#else
#define UPDATE_LOOP
inline float update(float a, float d, float x) { return extended_update_soft(a, d, x); }
#endif

}  // namespace

// Gauss-Jordan in place: on success the leading block of A holds the inverse and B the solutions.
// Column 3 of IW counts uses, columns 1 and 2 record each step's pivot row and column. On false, A
// and B keep the steps already done.
bool eliminate_scalar(float* A, float* B, std::int32_t* IW, std::int32_t N, std::int32_t NDIM, std::int32_t M) {
  const ColumnMajor at{NDIM};
  for (std::int32_t k = 1; k <= N; ++k) IW[at(k, 3)] = 0;

  for (std::int32_t i = 1; i <= N; ++i) {
    float big = 0.0f;
    detail::Pivot pivot{0, 0};
    for (std::int32_t j = 1; j <= N; ++j) {
      // One count closes both row and column, because the exchange below moves the pivot row to
      // the row numbered like its column.
      if (IW[at(j, 3)] != 0) continue;
      for (std::int32_t k = 1; k <= N; ++k) {
        if (IW[at(k, 3)] != 0) continue;
        const float magnitude = std::fabs(A[at(j, k)]);
        if (detail::preferred_in_order(magnitude, big)) {
          big = magnitude;
          pivot = {j, k};
        }
      }
    }
    const std::int32_t r = pivot.row;
    const std::int32_t c = pivot.column;
    if (c == 0) return false;
    IW[at(c, 3)] += 1;
    IW[at(i, 1)] = r;
    IW[at(i, 2)] = c;

    if (r != c) {
      for (std::int32_t l = 1; l <= N; ++l) SWAP(A[at(r, l)], A[at(c, l)]);
      for (std::int32_t l = 1; l <= M; ++l) SWAP(B[at(r, l)], B[at(c, l)]);
    }

    const float p = A[at(c, c)];
    // The 1 stands for the identity's column, so the division leaves 1 / p here: a pivot of 4
    // becomes 0.25.
    A[at(c, c)] = 1.0f;
    for (std::int32_t l = 1; l <= N; ++l) A[at(c, l)] = A[at(c, l)] / p;
    for (std::int32_t l = 1; l <= M; ++l) B[at(c, l)] = B[at(c, l)] / p;

    for (std::int32_t ll = 1; ll <= N; ++ll) {
      if (ll == c) continue;
      // The multiplier must be read before its cell is cleared; the update then builds the inverse
      // there, with d = 3 and p = 4 giving 0 - 3 * 0.25 = -0.75.
      const float d = A[at(ll, c)];
      A[at(ll, c)] = 0.0f;
      UPDATE_LOOP
      for (std::int32_t l = 1; l <= N; ++l) A[at(ll, l)] = update(A[at(ll, l)], d, A[at(c, l)]);
      UPDATE_LOOP
      for (std::int32_t l = 1; l <= M; ++l) B[at(ll, l)] = update(B[at(ll, l)], d, B[at(c, l)]);
    }
  }

  // Row exchanges made on A come back as column exchanges of the inverse, last one first; B needs
  // none.
  for (std::int32_t L = N; L >= 1; --L) {
    const std::int32_t pivot_row = IW[at(L, 1)];
    const std::int32_t pivot_column = IW[at(L, 2)];
    if (pivot_row == pivot_column) continue;
    for (std::int32_t k = 1; k <= N; ++k) SWAP(A[at(k, pivot_row)], A[at(k, pivot_column)]);
  }
  return true;
}

}  // namespace solver
