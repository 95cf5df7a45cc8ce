// SPDX-License-Identifier: MIT
// The blocks of W rows that the elimination's loops run over. The arrays are
// column-major, so a vector holds W consecutive rows of one column; when N
// is not a multiple of W, the last block is the last W rows, overlapping the
// block before, and only an order below W goes element by element.
#pragma once

#include <cstdint>

#include "solver/vectors.h"

namespace solver::detail {
namespace {

// How a block of rows lies: W rows; the last W rows of the leading ones,
// overlapping the block before (N not a multiple of W); or fewer than W rows
// when N itself is smaller. Only the last reads and writes element by element.
enum class Shape { whole, overlapping, short_of_width };

// Calls visit.template operator()<shape>(first, n, done) for blocks of rows
// that cover rows 0 ... N - 1 (counted from 0) once each: n rows from
// `first`, the lanes in `done` being rows that a block before has covered,
// which the overlapping block must leave as they are.
template <class V, class Visit>
void for_each_block(std::int32_t N, Visit&& visit) {
  using Integers = typename V::Integers;
  std::int32_t first = 0;
  for (; N - first >= V::width; first += V::width) visit.template operator()<Shape::whole>(first, V::width, Integers{});
  if (first == N) return;
  if (N >= V::width) {
    const std::int32_t last = N - V::width;
    visit.template operator()<Shape::overlapping>(last, V::width, lane_numbers<V>() < (first - last));
  } else {
    visit.template operator()<Shape::short_of_width>(0, int(N), Integers{});
  }
}

}  // namespace
}  // namespace solver::detail
