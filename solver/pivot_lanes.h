// SPDX-License-Identifier: MIT
// The pivot search over vector lanes: the rule of pivot.h, in the order the
// elimination's loops visit the elements. The search of the next step runs
// inside the reduction (elimination_lanes.h), on each value as it is
// stored; the first step searches on its own (search_pivot).
//
// A lane holds one row, and sees that row's columns in ascending order, so
// the rule there is preferred_in_order, a strict comparison, lane by lane.
// The blocks of rows come in ascending order, so a strict comparison
// between a lane's best and the next block's keeps the lower row, as the
// rule does. Across the lanes, whose rows are distinct, preferred()
// decides. A NaN never compares greater, so it
// is never chosen; closed rows and columns are masked to a magnitude of
// zero, which is never chosen either.
//
// The elimination tests hold the result, the pivot rows and columns among
// it, against the scalar reference's row by row search bit for bit, on
// systems full of equal magnitudes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "solver/pivot.h"
#include "solver/row_blocks.h"
#include "solver/vectors.h"

namespace solver::detail {
namespace {

// The pivot search's state: per lane the largest magnitude seen, its row and
// column (counted from 1), over the blocks of rows in ascending order.
template <class V>
struct Candidates {
  using Reals = typename V::Reals;
  using Integers = typename V::Integers;

  // One block of rows, its columns in ascending order.
  struct Block {
    Integers open;  // rows whose use count is 0, within the leading rows
    Reals best = {};
    Integers column = {};

    // n rows at `used`; the lanes in `done` belong to rows already visited.
    Block(const std::int32_t* used, int n, Integers done)
        : open((load<Integers>(used, n) == 0) & (lane_numbers<V>() < n) & ~done) {}

    void visit(Reals values, std::int32_t column_number) {
      const Reals magnitude = Reals(Integers(values) & spread<V>(std::int32_t(0x7FFF'FFFF)) & open);
      column = select(Integers(magnitude > best), spread<V>(column_number), column);
      best = V::larger(best, magnitude);
    }
  };

  void merge(const Block& block, std::int32_t first_row) {
    const Integers greater = block.best > best;
    best = Reals(select(greater, Integers(block.best), Integers(best)));
    row = select(greater, lane_numbers<V>() + first_row, row);
    column = select(greater, block.column, column);
  }

  Pivot pivot() const {
    Pivot chosen{0, 0};
    float largest = 0.0f;
    for (int k = 0; k < V::width; ++k) {
      const Pivot at{row[k], column[k]};
      if (preferred(best[k], at, largest, chosen)) {
        largest = best[k];
        chosen = at;
      }
    }
    return chosen;
  }

  Reals best = {};
  Integers row = {};
  Integers column = {};
};

// The first step's search, where every row and column is open.
template <class V>
Pivot search_pivot(const float* A, const std::int32_t* used, std::int32_t N, std::int32_t NDIM) {
  using Reals = typename V::Reals;
  using Integers = typename V::Integers;
  Candidates<V> candidates;
  for_each_block<V>(N, [&]<Shape shape>(std::int32_t first, int n, Integers done) {
    typename Candidates<V>::Block block(used + first, n, done);
    for (std::int32_t k = 0; k < N; ++k) {
      if (used[k] == 0) block.visit(load<Reals>(A + std::ptrdiff_t(k) * NDIM + first, n), k + 1);
    }
    candidates.merge(block, first + 1);
  });
  return candidates.pivot();
}

}  // namespace
}  // namespace solver::detail
