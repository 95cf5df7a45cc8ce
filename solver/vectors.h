// SPDX-License-Identifier: MIT
// The vector lanes of the elimination: Vectors<W> for each instruction set
// (one file each: vectors_sse2.h, vectors_avx2.h, vectors_neon.h,
// vectors_generic.h) and the operations built on them that are the same for
// all. Included by the translation units of the elimination, one per
// instruction set, each built with its own target options; everything here
// has internal linkage, so that no inline function built for AVX2 can stand
// in for a baseline one at link time.
//
// The vector types of W lanes: W reals, W 32-bit integers (also the masks of
// comparisons), and W / 2 doubles (with their bit patterns) for each half;
// and the few operations whose best form differs between instruction sets:
//   widen:     the two halves of W reals as doubles, exactly;
//   narrow:    W doubles rounded to single precision (round to nearest);
//   low_words, high_words: the low (high) 32-bit words of W doubles, both
//              in the same lane order, any;
//   any:       whether any lane of a mask is set;
//   differ:    whether any lane of a differs from that of b in its bits
//              (so +0 and -0 differ, and a NaN is the same as itself);
//   difference: a - d * x rounded to double, where d * x is exact in double
//              (a product of two floats), so that a fused multiply-add,
//              where there is one, gives the same bits as a multiplication
//              and a subtraction;
//   larger:    b > a ? b : a for a that is never a NaN;
//   fused:     whether the lanes have a fused multiply-add of reals, and if
//              so fused_difference, a - d * x, and fused_sum, a * b + c,
//              each rounded once (AVX2 with FMA, NEON; not SSE2).
#pragma once

#include <cstdint>
#include <cstring>

#include "records/base/bit_cast.h"

#if defined(__SSE2__)
#include "solver/vectors_sse2.h"
#elif defined(__ARM_NEON)
#include "solver/vectors_neon.h"
#else
#include "solver/vectors_generic.h"
#endif
#if defined(__AVX2__)
#include "solver/vectors_avx2.h"
#endif

namespace solver::detail {
namespace {

// Every lane set to v, bit for bit (a signed zero stays signed).
template <class V>
typename V::Integers spread(std::int32_t v) {
  return typename V::Integers{} + v;
}
template <class V>
typename V::Reals spread(float v) {
  return typename V::Reals(spread<V>(records::bit_cast<std::int32_t>(v)));
}
template <class V>
typename V::Doubles spread(double v) {
  return typename V::Doubles(typename V::Longs{} + records::bit_cast<std::int64_t>(v));
}

// Lane k is k.
template <class V>
typename V::Integers lane_numbers() {
  typename V::Integers out;
  for (int k = 0; k < V::width; ++k) out[k] = k;
  return out;
}

// mask ? a : b, lane by lane, for a mask from a comparison.
template <class Integers>
Integers select(Integers mask, Integers a, Integers b) {
  return (a & mask) | (b & ~mask);
}

// The n consecutive elements at p (n <= lanes), the other lanes zero, and
// back. Exactly n elements are read or written, so that a tail block stays
// inside the leading rows.
template <class Vector, class Element>
Vector load(const Element* p, int n) {
  Vector v = {};
  if (n == int(sizeof(Vector) / sizeof(Element))) {
    std::memcpy(&v, p, sizeof v);
  } else {
    for (int k = 0; k < n; ++k) v[k] = p[k];
  }
  return v;
}

template <class Vector, class Element>
void store(Element* p, Vector v, int n) {
  if (n == int(sizeof(Vector) / sizeof(Element))) {
    std::memcpy(p, &v, sizeof v);
  } else {
    for (int k = 0; k < n; ++k) p[k] = v[k];
  }
}

// The smallest magnitude other than zero among `smallest` and the lanes of
// v, lane by lane (a NaN is never taken); and among the lanes of `smallest`
// (infinity where there is none).
template <class V>
typename V::Reals smaller_nonzero(typename V::Reals smallest, typename V::Reals v) {
  using Reals = typename V::Reals;
  using Integers = typename V::Integers;
  const Reals magnitude = Reals(Integers(v) & spread<V>(std::int32_t(0x7FFF'FFFF)));
  return Reals(select((magnitude < smallest) & (magnitude != 0), Integers(magnitude), Integers(smallest)));
}
template <class V>
float least(typename V::Reals smallest) {
  float out = smallest[0];
  for (int k = 1; k < V::width; ++k) out = smallest[k] < out ? smallest[k] : out;
  return out;
}

}  // namespace
}  // namespace solver::detail
