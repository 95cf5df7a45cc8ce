// SPDX-License-Identifier: MIT
// The elimination of GAUSSJ over vectors of W reals, composed of the lanes
// (vectors.h), the update rules (update_rules.h) and the pivot search
// (pivot_lanes.h); included by one translation unit per instruction set
// (elimination_baseline.cpp, elimination_avx2.cpp,
// elimination_avx2_one_block.cpp), each built with its own target options.
//
// Everything here has internal linkage, so that no inline function built
// for AVX2 can stand in for a baseline one at link time; for the same reason
// it calls nothing inline from elsewhere that holds floating-point code,
// except SWAP and preferred, which are always inlined.
//
// The reduction runs down the columns in blocks of W rows (row_blocks.h):
// A(ll, l) - d(ll) * A(c, l) for the rows ll of the block, with the
// multipliers d = A(., c) of the block loaded once, for every column l of
// A in order, column c among them (from +0, so that it turns into column c
// of the inverse), then every column of B. Every element's update reads
// only its own old value, its row's multiplier (loaded before column c
// changes) and the pivot row, which the reduction leaves alone, so this
// order gives the same bits as the row by row order of the algorithm; the
// pivot row's element in each block is put back after the block's store.
// The rows an overlapping last block shares with the block before keep
// what that block stored.
#pragma once

#include <cstddef>
#include <cstdint>

#include "solver/elimination.h"
#include "solver/gaussj.h"
#include "solver/pivot.h"
#include "solver/pivot_lanes.h"
#include "solver/row_blocks.h"
#include "solver/update_rules.h"
#include "solver/vectors.h"

namespace solver::detail {
namespace {

// Lane by lane, the smallest magnitude other than zero of `count`
// consecutive elements (infinity where there is none).
template <class V>
typename V::Reals smallest_nonzero_magnitudes(const float* first, std::int32_t count) {
  using Reals = typename V::Reals;
  Reals smallest = spread<V>(__builtin_inff());
  for (std::int32_t k0 = 0; k0 < count; k0 += V::width) {
    const int n = count - k0 < V::width ? int(count - k0) : V::width;
    smallest = smaller_nonzero<V>(smallest, load<Reals>(first + k0, n));
  }
  return smallest;
}

// Step 3.5 for `count` elements at `first`, `stride` apart: each divided by
// p, W at a time (a division rounded once to single precision is what the
// extended evaluation gives). With `smallest_wanted`, also takes the
// quotients' magnitudes into `smallest` (smaller_nonzero). Out of line for
// every rule alike, so that the compiler's choice to inline its strided
// loops into one elimination and not another cannot pass for a difference
// of the rules (docs/DEVELOPING.md, "The solver's loops").
template <class V, bool smallest_wanted>
[[gnu::noinline]] void divide(float* first, std::int32_t count, std::int32_t stride, float p,
                              typename V::Reals& smallest) {
  using Reals = typename V::Reals;
  const Reals divisor = spread<V>(p);
  for (std::int32_t l0 = 0; l0 < count; l0 += V::width) {
    const int n = count - l0 < V::width ? int(count - l0) : V::width;
    float* at = first + std::ptrdiff_t(l0) * stride;
    Reals v = {};
    for (int k = 0; k < n; ++k) v[k] = at[std::ptrdiff_t(k) * stride];
    v = v / divisor;
    for (int k = 0; k < n; ++k) at[std::ptrdiff_t(k) * stride] = v[k];
    if constexpr (smallest_wanted) smallest = smaller_nonzero<V>(smallest, v);
  }
}

// The two forms of the reduction's loops over the columns, which give the
// same bits:
//   quick:  the rule's quick form where it has one, the full update outside
//           the inner loop for a column that form does not serve, so that
//           the loop calls nothing; column c of A in its place among the
//           others, from +0 (below), so that the columns of A make one loop;
//   simple: the full update of every column inside the loop, column c of A
//           last.
// The quick form is the faster from two blocks of rows up, the simple one
// for a single block, so GAUSSJ takes the simple form at order 8 on AVX2
// (lanes_for, elimination_avx2_one_block.cpp; the figures are in
// docs/DEVELOPING.md, "The solver's loops").
enum class Loop { quick, simple };

// Step 3.6 on one block of rows (for_each_block) for pivot column c, counted
// from 0, and the next step's pivot search on them. Column c turns into
// column c of the inverse, 0 - d * (1 / p), which is the update from +0.
template <class V, class Update, Shape shape, Loop loop>
void reduce_rows(float* A, float* B, std::int32_t c, std::int32_t N, std::int32_t NDIM, std::int32_t M,
                 const std::int32_t* used, std::int32_t first, int n, typename V::Integers done, Candidates<V>& next,
                 std::int32_t& fallbacks) {
  using Reals = typename V::Reals;
  using Integers = typename V::Integers;
  if constexpr (shape != Shape::short_of_width) n = V::width;
  float* const pivot_column = A + std::ptrdiff_t(c) * NDIM;
  const bool holds_pivot_row = c >= first && c < first + n;
  const Update update = [&] {
    if constexpr (requires { typename Update::Fallback; })
      return Update(load<Reals>(pivot_column + first, n), &fallbacks);
    else return Update(load<Reals>(pivot_column + first, n));
  }();
  typename Candidates<V>::Block block(used + first, n, done);
  // One column's rows: `result` stored in place of `old` (the rows a block
  // before has done keep theirs), the pivot row's element x put back.
  auto store_column = [&](float* column, Reals old, Reals result, float x) {
    if constexpr (shape == Shape::overlapping) result = Reals(select(done, Integers(old), Integers(result)));
    store(column + first, result, n);
    if (holds_pivot_row) column[c] = x;
    return result;
  };
  auto reduce_column = [&](float* column) {
    const float x = column[c];
    const Reals old = load<Reals>(column + first, n);
    return store_column(column, old, update(old, Update::column(x)), x);
  };
  // The same by the rule's quick form, where it has one: false, with the
  // column left as it was, where that form does not serve.
  auto quickly = [&](float* column, Reals& result) {
    if constexpr (requires { &Update::quick; }) {
      const float x = column[c];
      const Reals old = load<Reals>(column + first, n);
      if (!update.quick(old, Update::column(x), result)) return false;
      result = store_column(column, old, result, x);
    } else {
      result = reduce_column(column);
    }
    return true;
  };
  // Columns l ... to - 1 from `columns`, those where `visit` (if any) holds
  // 0 visited by the pivot search. A column the quick form does not serve
  // takes the full update outside the inner loop, so that the loop calls
  // nothing and the compiler keeps its values in registers. The full update
  // runs the quick check once more before the double rule: calling the
  // double rule directly does less there, but the whole elimination then
  // compiles into more instructions (docs/DEVELOPING.md, "The solver's
  // loops").
  auto sweep = [&](float* columns, std::int32_t l, std::int32_t to, const std::int32_t* visit) {
    while (l < to) {
      float* column = columns + std::ptrdiff_t(l) * NDIM;
      Reals result;
      for (; l < to; ++l, column += NDIM) {
        if (!quickly(column, result)) break;
        if (visit != nullptr && visit[l] == 0) block.visit(result, l + 1);
      }
      if (l == to) break;
      result = reduce_column(column);
      if (visit != nullptr && visit[l] == 0) block.visit(result, l + 1);
      ++l;
    }
  };
  if constexpr (loop == Loop::quick) {
    // Column c to +0 but for the pivot row, which keeps 1 / p, and the rows
    // a block before has done, which keep theirs.
    const Integers keep = done | (lane_numbers<V>() == (c - first));
    store(pivot_column + first, Reals(select(keep, Integers(update.d), Integers{})), n);
    sweep(A, 0, N, used);
    sweep(B, 0, M, nullptr);
  } else {
    for (std::int32_t l = 0; l < N; ++l) {
      if (l == c) continue;
      const Reals result = reduce_column(A + std::ptrdiff_t(l) * NDIM);
      if (used[l] == 0) block.visit(result, l + 1);
    }
    for (std::int32_t l = 0; l < M; ++l) reduce_column(B + std::ptrdiff_t(l) * NDIM);
    const float x = pivot_column[c];
    const Reals old = shape == Shape::overlapping ? load<Reals>(pivot_column + first, n) : Reals{};
    store_column(pivot_column, old, update.negated_product(Update::column(x)), x);
  }
  next.merge(block, first + 1);
}

template <class V, class Update, Loop loop>
Pivot reduce(float* A, float* B, std::int32_t c, std::int32_t N, std::int32_t NDIM, std::int32_t M,
             const std::int32_t* used, std::int32_t& fallbacks) {
  Candidates<V> next;
  for_each_block<V>(N, [&]<Shape shape>(std::int32_t first, int n, typename V::Integers done) {
    reduce_rows<V, Update, shape, loop>(A, B, c, N, NDIM, M, used, first, n, done, next, fallbacks);
  });
  return next.pivot();
}

template <class V, template <class> class Rule, Loop loop>
bool eliminate(float* A, float* B, std::int32_t* IW, std::int32_t N, std::int32_t NDIM, std::int32_t M) {
  std::int32_t* const pivot_rows = IW;
  std::int32_t* const pivot_columns = IW + std::ptrdiff_t(NDIM);
  std::int32_t* const used = IW + 2 * std::ptrdiff_t(NDIM);
  for (std::int32_t k = 0; k < N; ++k) used[k] = 0;

  Pivot pivot = search_pivot<V>(A, used, N, NDIM);
  bool stay_on_fallback = false;
  for (std::int32_t i = 0; i < N; ++i) {
    if (pivot.column == 0) return false;
    const std::int32_t r = pivot.row - 1;
    const std::int32_t c = pivot.column - 1;
    used[c] += 1;
    pivot_rows[i] = pivot.row;
    pivot_columns[i] = pivot.column;

    // The pivot to the diagonal.
    if (r != c) {
      for (std::int32_t l = 0; l < N; ++l) SWAP(A[std::ptrdiff_t(l) * NDIM + r], A[std::ptrdiff_t(l) * NDIM + c]);
      for (std::int32_t l = 0; l < M; ++l) SWAP(B[std::ptrdiff_t(l) * NDIM + r], B[std::ptrdiff_t(l) * NDIM + c]);
    }

    // The pivot row divided by p; A(c, c) ends as 1 / p.
    float* const diagonal = A + std::ptrdiff_t(c) * NDIM + c;
    const float p = *diagonal;
    *diagonal = 1.0f;
    // A rule with a fallback hands it the steps whose products it does not
    // cover, and the rest of the call once a step has sent more than one
    // vector in 16 there anyway (both give the same bits; the fallback is
    // faster then).
    using Update = Rule<V>;
    constexpr bool has_fallback = requires { typename Update::Fallback; };
    typename V::Reals smallest_x = spread<V>(__builtin_inff());
    divide<V, has_fallback>(A + c, N, NDIM, p, smallest_x);
    divide<V, has_fallback>(B + c, M, NDIM, p, smallest_x);
    std::int32_t fallbacks = 0;
    if constexpr (has_fallback) {
      if (stay_on_fallback ||
          !Update::covers(smallest_nonzero_magnitudes<V>(A + std::ptrdiff_t(c) * NDIM, N), smallest_x)) {
        pivot = reduce<V, typename Update::Fallback, loop>(A, B, c, N, NDIM, M, used, fallbacks);
        continue;
      }
    }
    pivot = reduce<V, Update, loop>(A, B, c, N, NDIM, M, used, fallbacks);
    if constexpr (has_fallback) stay_on_fallback = fallbacks * 16 > (N + V::width - 1) / V::width * (N + M);
  }

  // Undo the column interchanges, last step first. B is in variable order.
  for (std::int32_t L = N - 1; L >= 0; --L) {
    if (pivot_rows[L] == pivot_columns[L]) continue;
    float* x = A + std::ptrdiff_t(pivot_rows[L] - 1) * NDIM;
    float* y = A + std::ptrdiff_t(pivot_columns[L] - 1) * NDIM;
    for (std::int32_t k = 0; k < N; ++k) SWAP(x[k], y[k]);
  }
  return true;
}

}  // namespace
}  // namespace solver::detail
