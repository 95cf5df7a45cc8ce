// GAUSSJ and SWAP.
#include "solver/gaussj.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#include "records/records.h"
#include "solver/column_major.h"
#include "solver/extended.h"

namespace solver {
namespace {

// The update loops on the x87 unit. The unit is scalar: a vectorised loop
// (clang's choice) only shuttles the operands between SSE registers, the
// stack and the x87 registers, and is slower; unrolling spreads the loop's
// own instructions over four updates.
#if defined(__clang__) && SOLVER_EXTENDED_X87
#define UPDATE_LOOP _Pragma("clang loop vectorize(disable) interleave(disable)")
#elif SOLVER_EXTENDED_X87
#define UPDATE_LOOP _Pragma("GCC unroll 4")
#else
#define UPDATE_LOOP
#endif

}  // namespace

// SWAP writes nothing and cannot fail, so it declares no Routine for the
// failure report and GAUSSJ calls it directly.
void SWAP(float& X, float& Y) {
  // Through the bit patterns, so that no load or store of a real can touch
  // a signalling NaN on its way.
  std::uint32_t x;
  std::uint32_t y;
  std::memcpy(&x, &X, sizeof x);
  std::memcpy(&y, &Y, sizeof y);
  std::memcpy(&X, &y, sizeof y);
  std::memcpy(&Y, &x, sizeof x);
}

void detail::gaussj(float* A, float* B, std::int32_t* IW, const std::int32_t& N, const std::int32_t& NDIM,
                    const std::int32_t& M, Logical& SING, const std::int32_t& IOUT,
                    std::uint16_t singular_statement) {
  records::Routine self{"GAUSSJ"};
  const ColumnMajor at{NDIM};
  SING = logical_false;
  for (std::int32_t k = 1; k <= N; ++k) IW[at(k, 3)] = 0;

  for (std::int32_t i = 1; i <= N; ++i) {
    // Pivot search over the rows and columns not yet used, the first of
    // equal magnitudes winning. A NaN never compares greater, so it is never
    // chosen: a matrix with nothing but NaNs and zeros left is singular.
    float big = 0.0f;
    std::int32_t r = 0;
    std::int32_t c = 0;
    for (std::int32_t j = 1; j <= N; ++j) {
      if (IW[at(j, 3)] != 0) continue;
      for (std::int32_t k = 1; k <= N; ++k) {
        if (IW[at(k, 3)] != 0) continue;
        const float magnitude = std::fabs(A[at(j, k)]);
        if (magnitude > big) {
          big = magnitude;
          r = j;
          c = k;
        }
      }
    }
    if (c == 0) {
      records::begin_write({singular_statement, IOUT, "(' ERROR -- MATRIX IS SINGULAR')"});
      records::end_statement();
      SING = logical_true;
      return;
    }
    IW[at(c, 3)] += 1;
    IW[at(i, 1)] = r;
    IW[at(i, 2)] = c;

    // The pivot to the diagonal.
    if (r != c) {
      for (std::int32_t l = 1; l <= N; ++l) SWAP(A[at(r, l)], A[at(c, l)]);
      for (std::int32_t l = 1; l <= M; ++l) SWAP(B[at(r, l)], B[at(c, l)]);
    }

    // Normalise the pivot row; A(c, c) ends as 1 / p. A single division,
    // rounded once, is what the extended evaluation gives.
    const float p = A[at(c, c)];
    A[at(c, c)] = 1.0f;
    for (std::int32_t l = 1; l <= N; ++l) A[at(c, l)] = A[at(c, l)] / p;
    for (std::int32_t l = 1; l <= M; ++l) B[at(c, l)] = B[at(c, l)] / p;

    // Reduce every other row; column c turns into column c of the inverse.
    for (std::int32_t ll = 1; ll <= N; ++ll) {
      if (ll == c) continue;
      const float d = A[at(ll, c)];
      A[at(ll, c)] = 0.0f;
      UPDATE_LOOP
      for (std::int32_t l = 1; l <= N; ++l)
        A[at(ll, l)] = extended_update(A[at(ll, l)], d, A[at(c, l)]);
      UPDATE_LOOP
      for (std::int32_t l = 1; l <= M; ++l)
        B[at(ll, l)] = extended_update(B[at(ll, l)], d, B[at(c, l)]);
    }
  }

  // Undo the column interchanges, last step first. B is in variable order.
  for (std::int32_t L = N; L >= 1; --L) {
    const std::int32_t pivot_row = IW[at(L, 1)];
    const std::int32_t pivot_column = IW[at(L, 2)];
    if (pivot_row == pivot_column) continue;
    for (std::int32_t k = 1; k <= N; ++k) SWAP(A[at(k, pivot_row)], A[at(k, pivot_column)]);
  }
}

}  // namespace solver
