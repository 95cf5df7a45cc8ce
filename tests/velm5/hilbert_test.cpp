// SPDX-License-Identifier: MIT
// INPUT of VELM5 grows the Hilbert system one row and one column at a time.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>

#include "programs/velm5/configuration.h"

// Defined outside the unnamed namespace to have external linkage, so that other translation units
// can refer to it.
SETTINGS settings{6, NMAX_ROWS};

namespace {

// The orders must rise one by one from the 1 by 1 system set by hand, because each call is
// expected to change only row N and column N. For N = 3, element (3,2) becomes 1/4, (3,5) is 0 and
// (1,2) keeps its bits.
TEST(HilbertInput, AddsOneRowAndColumnPerOrder) {
  static float A[NMAX_ROWS * NMAX_ROWS], B[NMAX_ROWS];
  A[0] = 1.0f;
  for (std::int32_t N = 2; N <= NMAX_ROWS; ++N) {
    float before[NMAX_ROWS * NMAX_ROWS];
    std::memcpy(before, A, sizeof A);
    INPUT(A, B, N);
    for (std::int32_t i = 1; i <= NMAX_ROWS; ++i) {
      for (std::int32_t j = 1; j <= NMAX_ROWS; ++j) {
        if (i == N || j == N) {
          if (i <= N && j <= N) {
            EXPECT_EQ(A[at(i, j)], 1.0f / float(i + j - 1)) << N << ": " << i << "," << j;
          } else {
            EXPECT_EQ(A[at(i, j)], 0.0f) << "outside the order-" << N << " block";
          }
        } else {
          // Comparing bits also tells 0.0 from -0.0, which a float comparison would treat as
          // equal.
          EXPECT_EQ(std::bit_cast<std::uint32_t>(A[at(i, j)]), std::bit_cast<std::uint32_t>(before[at(i, j)]))
              << N << ": " << i << "," << j << " kept bit for bit";
        }
      }
    }
    // Every row up to N is summed again, since the new column lengthens the earlier rows too.
    for (std::int32_t i = 1; i <= N; ++i) {
      float sum = 0.0f;
      for (std::int32_t j = 1; j <= N; ++j) sum = sum + A[at(i, j)];
      EXPECT_EQ(B[i - 1], sum) << "row sum " << i << " of order " << N;
    }
  }
  // Order 2's worked example: 1/3 and 0.5 + 1/3 in single precision.
  EXPECT_EQ(A[at(2, 2)], 0x1.555556p-2f);
}

TEST(HilbertInput, RowSumsAreAddedLeftToRight) {
  static float A[NMAX_ROWS * NMAX_ROWS], B[NMAX_ROWS];
  A[0] = 1.0f;
  for (std::int32_t N = 2; N <= 4; ++N) INPUT(A, B, N);
  // 1 + 1/2 + 1/3 + 1/4 rounded after each addition.
  float expected = 1.0f;
  // One assignment per term keeps the order of the roundings; another order could end in a
  // different last bit.
  expected = expected + 0.5f;
  expected = expected + 0x1.555556p-2f;
  expected = expected + 0.25f;
  EXPECT_EQ(B[0], expected);
  EXPECT_EQ(B[0], 0x1.0aaaacp+1f);
}

}  // namespace
