// SPDX-License-Identifier: MIT
// The update a - d * x of the reduction, W lanes at a time, by the rule of
// extended precision (solver/extended.h): ExactUpdate in double, for every
// instruction set; FusedExactUpdate in single precision where the lanes have
// a fused multiply-add of reals, with the proof of when it may stand in for
// the double rule; and Exact<V>, the rule the elimination takes on lanes V.
//
// A rule R<V> provides: R(multipliers), constructed once per block of rows
// from the multipliers d of its lanes; R::column(x) for the pivot row's
// element x of a column (the same value in every lane) or for one x per
// lane; operator()(a, column), the update; negated_product(column), 0 - d * x.
// A rule may also provide quick(a, column, r), which either stores the
// update in r and returns true or returns false and leaves the full update
// to operator(); and a Fallback rule with covers(smallest multipliers,
// smallest x), which tells whether the rule itself serves a step whose
// nonzero operands are no smaller than these.
#pragma once

#include <cstdint>
#include <type_traits>

#include "solver/extended.h"
#include "solver/vectors.h"

namespace solver::detail {
namespace {

// The exact rule in double, lane by lane (the rule of the lanes without a
// fused multiply-add of reals, and the fallback of those with one): the
// product of the float multiplier and the
// float x is exact in double, s = a - p is rounded once, to 53 bits, and
// rounding s to single precision gives the extended result unless s is a
// single-precision midpoint. There the exact error e = (a - p) - s (a
// two-sum) decides as the 64-bit step would: within half a unit in the 64th
// bit of s the 64-bit value stays on the midpoint and the tie goes to even,
// as rounding s does; beyond it the result is the float on e's side.
//
// A midpoint has its low 28 bits clear in double; that one test runs on
// every vector. It also passes every s that is itself a float (a zero
// multiplier or x, small integers, the zero lanes of a tail block), so on
// the vectors that pass it a second test keeps to the lanes that are
// midpoints: at or above 2^-126 those whose 29th bit is set, which the
// vector settles itself; below 2^-126, where the grid is the subnormal one,
// every s but zero may be one, and those rare vectors go lane by lane
// through extended_update_soft.
template <class V>
struct ExactUpdate {
  using Reals = typename V::Reals;
  using Integers = typename V::Integers;
  using Doubles = typename V::Doubles;
  using Longs = typename V::Longs;

  // x, once per column: the same value in every lane, or one per lane.
  struct Column {
    Doubles lo, hi;
  };
  static Column column(float x) { return {spread<V>(double(x)), spread<V>(double(x))}; }
  static Column column(Reals x) {
    Column out;
    V::widen(x, out.lo, out.hi);
    return out;
  }

  explicit ExactUpdate(Reals multipliers) : d(multipliers) { V::widen(multipliers, d_lo, d_hi); }

  Reals operator()(Reals a, const Column& x) const {
    Doubles a_lo, a_hi;
    V::widen(a, a_lo, a_hi);
    const Doubles s_lo = V::difference(a_lo, d_lo, x.lo);
    const Doubles s_hi = V::difference(a_hi, d_hi, x.hi);
    const Integers low = V::low_words(s_lo, s_hi);
    const Integers clear = (low & spread<V>(std::int32_t(midpoint_clear_bits))) == 0;
    if (__builtin_expect(V::any(clear), 0)) {
      constexpr std::int32_t bit_29 = 0x1000'0000;
      constexpr std::int32_t smallest_normal_float = (1023 - 126) << 20;  // 2^-126, high word of a double
      const Integers magnitude = V::high_words(s_lo, s_hi) & spread<V>(std::int32_t(0x7FFF'FFFF));
      if (V::any(clear & (magnitude != 0) & (magnitude < smallest_normal_float))) return below_normal(a, x.lo, x.hi);
      if (V::any(clear & ((low & spread<V>(bit_29)) != 0)))
        return V::narrow(settle(a_lo, d_lo, x.lo, s_lo), settle(a_hi, d_hi, x.hi, s_hi));
    }
    return V::narrow(s_lo, s_hi);
  }

  // 0 - d * x.
  Reals negated_product(const Column& x) const { return (*this)(Reals{}, x); }

  // Half the lanes: s where it is no midpoint, or where the 64-bit value
  // stays on it; else s moved a quarter of the float spacing towards e, so
  // that rounding it gives the float on e's side. A midpoint of the normal
  // range has 25 significant bits, so s plus a quarter is exact and stays in
  // the binade of s.
  static Doubles settle(Doubles a, Doubles d, Doubles x, Doubles s) {
    const Longs sign = spread_long(std::int64_t(1) << 63);
    const Doubles b = -(d * x);
    const Doubles b_part = s - a;
    const Doubles e = (a - (s - b_part)) + (b - b_part);
    const Longs bits = Longs(s);
    const Longs midpoint = (bits & spread_long(0x1FFF'FFFF)) == spread_long(0x1000'0000);
    const Longs exponent = bits & spread_long(0x7FF0'0000'0000'0000);
    const Doubles unit_64 = Doubles(exponent - spread_long(std::int64_t(64) << 52));  // 2^(e(s) - 64)
    const Doubles quarter = Doubles((exponent - spread_long(std::int64_t(25) << 52)) | (Longs(e) & sign));
    const Longs moves = midpoint & ~Longs(Doubles(Longs(e) & ~sign) <= unit_64);
    return Doubles(select(moves, Longs(s + quarter), bits));
  }
  static Longs spread_long(std::int64_t v) { return Longs{} + v; }

  [[gnu::noinline, gnu::cold]] Reals below_normal(Reals a, Doubles x_lo, Doubles x_hi) const {
    constexpr int half = V::width / 2;
    Reals out;
    for (int k = 0; k < half; ++k) {
      out[k] = extended_update_soft(a[k], d[k], float(x_lo[k]));
      out[k + half] = extended_update_soft(a[k + half], d[k + half], float(x_hi[k]));
    }
    return out;
  }

  Reals d;
  Doubles d_lo, d_hi;
};

// The exact rule where the lanes have a fused multiply-add of reals.
//
// r = a - d * x rounded once to single precision is the extended result
// unless the exact difference v = a - d * x is one the 64-bit step moves
// onto a midpoint m between r and its neighbour n: R64(v) = m != v, so
// that the tie goes to even where v itself would have gone to r. Then
// |m - v| is at most half a unit in the 64th bit of m, so the residual
// rho = v - r lies within 2^(e(r) - 64) of m - r = +-h, h being half the
// gap between r and n (a power of two, 2^(e(r) - 24), or 2^(e(r) - 25) below
// a power of two). The lanes compute rho' = (a - r) - d * x, rounded once,
// and z = (a - (a - r)) + c * rho' with c = 1 + 2^-14, rounded once (each
// with its sign turned, which rounds alike); where z != r, rho' reached
// beyond h / c, and the vector goes through the double rule (ExactUpdate)
// whole. z and r are compared as bits, with the integer lanes (which keeps
// the comparison off the units the three fused multiply-adds already
// load); that also sends a zero of the other sign to the double rule, and
// lets a NaN r through, which is right as it stands (below). On random
// data that is about one lane in 2^14, and more where results grow well
// beyond a (below).
//
// Why every case that needs it is caught. Write B(y) for the 8-bit
// exponent field of a float y and e(y) = B(y) - 127. Every float is an
// integer times 2^(e(y) - 23) (subnormals and zero even more so), so v is an
// integer times 2^min(e(a) - 23, e(d) + e(x) - 46), and |v| < 2^(e(r) + 1)
// for a finite r. A v that does not fit in 64 bits (the 64-bit step keeps
// every other) therefore has
//   (A) B(r) > B(a) + 40:  then |a| < 2^(e(r) - 40) is far below h, a - r
//       rounds to -r, and rho' = R(rho - a): within 2^-15 h of rho; or
//   (P) B(r) > B(d) + B(x) - 110:  then |d * x| < 2^(e(r) - 16), a lies
//       within a factor of two of r, a - r is exact (Sterbenz) and rho' is
//       rho rounded, which is +-h itself if h is at least 2^-149.
// Either way a - (a - r) is r (exactly, or rounded back to it beside the
// tiny a), |rho'| >= h (1 - 2^-15 - 2^-39) (1 - 2^-24) > h / c, and
// r + c * rho' lies strictly beyond m, so z is n or further. The one gap
// this misses is h = 2^-150, the half gap of the smallest subnormal, which
// rounds to zero: it needs |r| <= 2^-125, so case (P) with B(d) + B(x) <=
// 111, a product below 2^-141. The elimination sends a whole step through
// the double rule when its products can be that small (covers).
//
// An r that is infinite or not a number is right as it stands: it comes
// from an infinite or NaN operand, as the extended result does, or from
// finite ones with |v| at or beyond the midpoint between the largest float
// and 2^128, where the extended result is infinite too (the tie goes to
// the even side, 2^128). A zero r is right too: |v| <= 2^-150 and the
// extended result ties to the same zero.
//
// Elsewhere z only decides how much work a vector takes. Where r cancels
// much of a (|r| < |a| / 2), a - r is rounded, but a - (a - r) is then exact
// and takes that rounding back, so z is v give or take 2^-14 rho', and
// z != r stays rare. Where r grows well beyond a, a - (a - r) is rounded
// too, and such lanes often take the double rule (the Hilbert systems have
// many; see the switch in eliminate).
template <class V>
struct FusedExactUpdate {
  using Reals = typename V::Reals;
  using Integers = typename V::Integers;
  using Fallback = ExactUpdate<V>;
  using Column = Reals;  // x, the same in every lane or one per lane
  static Column column(float x) { return spread<V>(x); }
  static Column column(Reals x) { return x; }

  // 1 + 2^-14.
  static constexpr float beyond_half = 1.0f + 0x1p-14f;
  // Products of nonzero multipliers and x at least this large leave no
  // midpoint below the normal range to the vectors.
  static constexpr float smallest_covered_product = 0x1p-140f;

  // Whether a step whose nonzero multipliers and pivot row elements are at
  // least these in magnitude (infinity: there are none) can use the lanes.
  static bool covers(float smallest_multiplier, float smallest_x) {
    return smallest_multiplier * smallest_x >= smallest_covered_product;
  }
  // The same from lane by lane smallest magnitudes (smaller_nonzero). When
  // every lane holds at least 2^-70, the square root of the bound, one
  // comparison settles it; only otherwise do the lanes' least values count.
  static bool covers(Reals smallest_multipliers, Reals smallest_x) {
    const Reals root = spread<V>(0x1p-70f);
    if (!V::any(Integers(smallest_multipliers < root) | Integers(smallest_x < root))) return true;
    return covers(least<V>(smallest_multipliers), least<V>(smallest_x));
  }

  explicit FusedExactUpdate(Reals multipliers, std::int32_t* fallbacks = nullptr)
      : d(multipliers), fallbacks(fallbacks) {}

  Reals operator()(Reals a, Column x) const {
    Reals r;
    if (__builtin_expect(!quick(a, x, r), 0)) return by_double_rule(a, x);
    return r;
  }

  // The rounded difference r, and whether it is the extended result (the
  // check above); where it is not, the caller takes operator() instead.
  bool quick(Reals a, Column x, Reals& r) const {
    r = V::fused_difference(a, d, x);
    const Reals t = r - a;                         // -(a - r)
    const Reals u = a + t;                         // a - (a - r)
    const Reals residual = V::fused_sum(x, d, t);  // -rho'
    const Reals z = V::fused_difference(u, residual, spread<V>(beyond_half));
    return !V::differ(z, r);
  }

  // 0 - d * x: exact in 48 bits, so rounded once it is the extended result.
  Reals negated_product(Column x) const { return V::fused_difference(Reals{}, d, x); }

  [[gnu::noinline, gnu::cold]] Reals by_double_rule(Reals a, Reals x) const {
    if (fallbacks != nullptr) ++*fallbacks;
    return Fallback(d)(a, Fallback::column(x));
  }

  Reals d;
  std::int32_t* fallbacks;  // counts the vectors sent to the fallback, if not null
};

// The exact rule of each instruction set: in single precision where it has a
// fused multiply-add, else in double.
template <class V>
using Exact = std::conditional_t<V::fused, FusedExactUpdate<V>, ExactUpdate<V>>;

}  // namespace
}  // namespace solver::detail
