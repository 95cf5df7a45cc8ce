// SPDX-License-Identifier: MIT
// Two-dimensional arrays of the programs and the solver are stored column by
// column: element (i, j), counted from 1, of an array with `rows` rows is at
// position (j - 1) * rows + (i - 1).
#pragma once

#include <cstddef>
#include <cstdint>

namespace solver {

// The position of element (i, j) in an array with `rows` rows:
//   constexpr ColumnMajor at{8};  ...  A[at(i, j)]
struct ColumnMajor {
  std::int32_t rows;
  constexpr std::ptrdiff_t operator()(std::int32_t i, std::int32_t j) const {
    return std::ptrdiff_t(j - 1) * rows + (i - 1);
  }
};

}  // namespace solver
