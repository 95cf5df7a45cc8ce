// SPDX-License-Identifier: MIT
// The plain single-precision rule, included by one translation unit per
// instruction set (plain_float_baseline.cpp, plain_float_avx2.cpp,
// plain_float_avx2_one_block.cpp), built with the options of the
// elimination's own.
#pragma once

#include "bench/plain_float.h"
#include "solver/elimination_lanes.h"

namespace solver::detail {
namespace {

// d * x rounded, then a - that rounded.
template <class V>
struct PlainUpdate {
  using Reals = typename V::Reals;
  using Column = Reals;
  static Column column(float x) { return spread<V>(x); }

  explicit PlainUpdate(Reals multipliers) : d(multipliers) {}
  Reals operator()(Reals a, Column x) const { return a - d * x; }
  Reals negated_product(Column x) const { return Reals{} - d * x; }

  Reals d;
};

}  // namespace
}  // namespace solver::detail
