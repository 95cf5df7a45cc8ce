// SPDX-License-Identifier: MIT
// GAUSSJ's pivot rule, which every elimination takes from here: the row by
// row search of the scalar reference (scalar_reference.cpp) and the search
// over vector lanes of the elimination (pivot_lanes.h).
//
// At each step the pivot is the element of largest magnitude among the rows
// and columns not yet used as pivots; of equal magnitudes, the first in row
// by row order (ascending row, and within a row ascending column). Nothing
// is chosen over a magnitude of zero, and a NaN never compares greater, so
// a step whose open elements are all zero or NaN finds no pivot: the matrix
// is singular.
#pragma once

#include <cstdint>

namespace solver::detail {

// Where a pivot lies, counted from 1; column 0: no candidate.
struct Pivot {
  std::int32_t row;
  std::int32_t column;
};

// Whether an element of magnitude `magnitude` is preferred, by the rule, to
// the best so far, `best` (0 while there is none), in a search that visits
// the elements in row by row order (the scalar reference; within one row,
// each lane of the vector search): every element comes after the best so
// far, so of equal magnitudes the best stays, and a strict comparison is
// the whole rule.
//
// Always inlined, as SWAP: the elimination is built for several instruction
// sets, and no copy of this built for one of them may serve another.
[[gnu::always_inline]] inline bool preferred_in_order(float magnitude, float best) { return magnitude > best; }

// The same between candidates met in any order (the vector search's rows,
// merged at the end): of equal nonzero magnitudes the earlier position, by
// row and then column, is preferred.
[[gnu::always_inline]] inline bool preferred(float magnitude, Pivot at, float best, Pivot best_at) {
  if (preferred_in_order(magnitude, best)) return true;
  return magnitude == best && best > 0.0f &&
         (at.row < best_at.row || (at.row == best_at.row && at.column < best_at.column));
}

}  // namespace solver::detail
