// SPDX-License-Identifier: MIT
// The elimination of GAUSSJ over vectors of W reals, included by one
// translation unit per instruction set (elimination_baseline.cpp,
// elimination_avx2.cpp), each built with its own target options.
//
// Everything here has internal linkage, so that no inline function built
// for AVX2 can stand in for a baseline one at link time; for the same reason
// it calls nothing inline from elsewhere that holds floating-point code,
// except SWAP, which is always inlined.
//
// The arrays are column-major, so a vector holds W consecutive rows of one
// column. The reduction runs down the columns in blocks of W rows:
// A(ll, l) - d(ll) * A(c, l) for the rows ll of the block, with the
// multipliers d = A(., c) of the block loaded once, for every column l of
// A in order, column c among them (from +0, so that it turns into column c
// of the inverse), then every column of B. Every element's update reads
// only its own old value, its row's multiplier (loaded before column c
// changes) and the pivot row, which the reduction leaves alone, so this
// order gives the same bits as the row by
// row order of the algorithm; the pivot row's element in each block is put
// back after the block's store. When N is not a multiple of W, the last
// block is the last W rows, and the rows it shares with the block before
// keep what that block stored; only an order below W goes element by
// element.
//
// The pivot search of the next step runs inside the reduction, on each
// value as it is stored, and visits the same candidates as the row by row
// search: per lane (a row) the first column of the largest magnitude, by
// strict comparisons in ascending column order, and across lanes the
// largest magnitude at the lowest row, which is the first of equal
// magnitudes in row by row order. A NaN never compares greater, so it is
// never chosen. The first step searches on its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "records/bit_cast.h"
#include "solver/elimination.h"
#include "solver/extended.h"
#include "solver/gaussj.h"

#if defined(__SSE2__)
#include <immintrin.h>
#elif defined(__ARM_NEON)
#include <arm_neon.h>
#endif

namespace solver::detail {
namespace {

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
template <int W>
struct Vectors;

template <>
struct Vectors<4> {
  static constexpr int width = 4;
  typedef float Reals __attribute__((vector_size(16)));
  typedef std::int32_t Integers __attribute__((vector_size(16)));
  typedef double Doubles __attribute__((vector_size(16)));
  typedef std::int64_t Longs __attribute__((vector_size(16)));

#if defined(__SSE2__)
  static void widen(Reals a, Doubles& lo, Doubles& hi) {
    lo = Doubles(_mm_cvtps_pd(__m128(a)));
    hi = Doubles(_mm_cvtps_pd(_mm_movehl_ps(__m128(a), __m128(a))));
  }
  static Reals narrow(Doubles lo, Doubles hi) {
    return Reals(_mm_movelh_ps(_mm_cvtpd_ps(__m128d(lo)), _mm_cvtpd_ps(__m128d(hi))));
  }
  static Integers low_words(Doubles lo, Doubles hi) {
    return Integers(_mm_shuffle_ps(__m128(lo), __m128(hi), _MM_SHUFFLE(2, 0, 2, 0)));
  }
  static Integers high_words(Doubles lo, Doubles hi) {
    return Integers(_mm_shuffle_ps(__m128(lo), __m128(hi), _MM_SHUFFLE(3, 1, 3, 1)));
  }
  static bool any(Integers mask) { return _mm_movemask_ps(__m128(mask)) != 0; }
  static bool differ(Reals a, Reals b) { return any(Integers(a) != Integers(b)); }
  static Doubles difference(Doubles a, Doubles d, Doubles x) { return a - d * x; }
  // maxps gives its second operand when either is a NaN.
  static Reals larger(Reals a, Reals b) { return Reals(_mm_max_ps(__m128(b), __m128(a))); }
  static constexpr bool fused = false;  // SSE2 has no fused multiply-add
#elif defined(__ARM_NEON)
  static void widen(Reals a, Doubles& lo, Doubles& hi) {
    lo = Doubles(vcvt_f64_f32(vget_low_f32(float32x4_t(a))));
    hi = Doubles(vcvt_high_f64_f32(float32x4_t(a)));
  }
  static Reals narrow(Doubles lo, Doubles hi) {
    return Reals(vcvt_high_f32_f64(vcvt_f32_f64(float64x2_t(lo)), float64x2_t(hi)));
  }
  static Integers low_words(Doubles lo, Doubles hi) { return Integers(vuzp1q_u32(uint32x4_t(lo), uint32x4_t(hi))); }
  static Integers high_words(Doubles lo, Doubles hi) { return Integers(vuzp2q_u32(uint32x4_t(lo), uint32x4_t(hi))); }
  static bool any(Integers mask) { return vmaxvq_u32(uint32x4_t(mask)) != 0; }
  static bool differ(Reals a, Reals b) { return any(Integers(a) != Integers(b)); }
  static Doubles difference(Doubles a, Doubles d, Doubles x) {
    return Doubles(vfmsq_f64(float64x2_t(a), float64x2_t(d), float64x2_t(x)));
  }
  static Reals larger(Reals a, Reals b) {
    const Integers greater = b > a;
    return Reals((Integers(b) & greater) | (Integers(a) & ~greater));
  }
  static constexpr bool fused = true;
  static Reals fused_difference(Reals a, Reals d, Reals x) {
    return Reals(vfmsq_f32(float32x4_t(a), float32x4_t(d), float32x4_t(x)));
  }
  static Reals fused_sum(Reals a, Reals b, Reals c) {
    return Reals(vfmaq_f32(float32x4_t(c), float32x4_t(a), float32x4_t(b)));
  }
#else
  typedef float HalfReals __attribute__((vector_size(8)));
  static void widen(Reals a, Doubles& lo, Doubles& hi) {
    lo = __builtin_convertvector(HalfReals{a[0], a[1]}, Doubles);
    hi = __builtin_convertvector(HalfReals{a[2], a[3]}, Doubles);
  }
  static Reals narrow(Doubles lo, Doubles hi) {
    const HalfReals l = __builtin_convertvector(lo, HalfReals);
    const HalfReals h = __builtin_convertvector(hi, HalfReals);
    return Reals{l[0], l[1], h[0], h[1]};
  }
  static Integers low_words(Doubles lo, Doubles hi) {
    return Integers{std::int32_t(Longs(lo)[0]), std::int32_t(Longs(lo)[1]), std::int32_t(Longs(hi)[0]),
                    std::int32_t(Longs(hi)[1])};
  }
  static Integers high_words(Doubles lo, Doubles hi) {
    return Integers{std::int32_t(Longs(lo)[0] >> 32), std::int32_t(Longs(lo)[1] >> 32),
                    std::int32_t(Longs(hi)[0] >> 32), std::int32_t(Longs(hi)[1] >> 32)};
  }
  static bool any(Integers mask) { return (mask[0] | mask[1] | mask[2] | mask[3]) != 0; }
  static bool differ(Reals a, Reals b) { return any(Integers(a) != Integers(b)); }
  static Doubles difference(Doubles a, Doubles d, Doubles x) { return a - d * x; }
  static Reals larger(Reals a, Reals b) {
    const Integers greater = b > a;
    return Reals((Integers(b) & greater) | (Integers(a) & ~greater));
  }
  static constexpr bool fused = false;
#endif
};

// Only in the translation unit built for AVX2.
#if defined(__AVX2__)
template <>
struct Vectors<8> {
  static constexpr int width = 8;
  typedef float Reals __attribute__((vector_size(32)));
  typedef std::int32_t Integers __attribute__((vector_size(32)));
  typedef double Doubles __attribute__((vector_size(32)));
  typedef std::int64_t Longs __attribute__((vector_size(32)));

  static void widen(Reals a, Doubles& lo, Doubles& hi) {
    lo = Doubles(_mm256_cvtps_pd(_mm256_castps256_ps128(__m256(a))));
    hi = Doubles(_mm256_cvtps_pd(_mm256_extractf128_ps(__m256(a), 1)));
  }
  static Reals narrow(Doubles lo, Doubles hi) {
    return Reals(
        _mm256_insertf128_ps(_mm256_castps128_ps256(_mm256_cvtpd_ps(__m256d(lo))), _mm256_cvtpd_ps(__m256d(hi)), 1));
  }
  static Integers low_words(Doubles lo, Doubles hi) {
    return Integers(_mm256_shuffle_ps(__m256(lo), __m256(hi), _MM_SHUFFLE(2, 0, 2, 0)));
  }
  static Integers high_words(Doubles lo, Doubles hi) {
    return Integers(_mm256_shuffle_ps(__m256(lo), __m256(hi), _MM_SHUFFLE(3, 1, 3, 1)));
  }
  static bool any(Integers mask) { return _mm256_movemask_ps(__m256(mask)) != 0; }
  static bool differ(Reals a, Reals b) {
    const __m256i bits = _mm256_xor_si256(__m256i(a), __m256i(b));
    return !_mm256_testz_si256(bits, bits);
  }
  static Doubles difference(Doubles a, Doubles d, Doubles x) {
    return Doubles(_mm256_fnmadd_pd(__m256d(d), __m256d(x), __m256d(a)));
  }
  static Reals larger(Reals a, Reals b) { return Reals(_mm256_max_ps(__m256(b), __m256(a))); }
  static constexpr bool fused = true;
  static Reals fused_difference(Reals a, Reals d, Reals x) {
    return Reals(_mm256_fnmadd_ps(__m256(d), __m256(x), __m256(a)));
  }
  static Reals fused_sum(Reals a, Reals b, Reals c) { return Reals(_mm256_fmadd_ps(__m256(a), __m256(b), __m256(c))); }
};
#endif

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

// Plain single precision: d * x rounded, then a - that rounded.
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

struct Pivot {
  std::int32_t row;  // counted from 1; 0: no candidate
  std::int32_t column;
};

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
      if (best[k] > largest || (best[k] == largest && largest > 0.0f && row[k] < chosen.row)) {
        largest = best[k];
        chosen = {row[k], column[k]};
      }
    }
    return chosen;
  }

  Reals best = {};
  Integers row = {};
  Integers column = {};
};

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

// Step 3.1 on its own, for the first step: every row and column is open.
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
// every rule alike: inlined into one elimination and not the other, its
// strided loops made that one's order-32 solve 0.9 us slower, which the
// benchmark would then count as a difference of the rules.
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
// On an AVX2 machine (bench_solver, paired runs) the quick form took an
// order-32 solve from 10.4 to 9.3-9.7 us, and an order-8 one from 480 to
// 510 ns, where the simple form stays faster; GAUSSJ takes the simple form
// at order 8 (kernels_for, elimination_avx2_one_block.cpp).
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
  // nothing: with the call inside it, the compiler kept fewer values in
  // registers there, and an order-32 solve took 0.5 to 1.2 us longer in
  // paired runs of bench_solver. The full update runs the quick check once
  // more before the double rule: calling the double rule directly did less
  // there, but gcc then compiled the whole elimination into 150.6 instead
  // of 146.1 thousand instructions per order-32 solve (solver_count).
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

// The exact rule of each instruction set: in single precision where it has a
// fused multiply-add, else in double.
template <class V>
using Exact = std::conditional_t<V::fused, FusedExactUpdate<V>, ExactUpdate<V>>;

template <class V>
void exact_update_lanes(float* a, const float* d, const float* x, std::int32_t n) {
  using Reals = typename V::Reals;
  for (std::int32_t k0 = 0; k0 < n; k0 += V::width) {
    const int count = n - k0 < V::width ? int(n - k0) : V::width;
    const Reals multipliers = load<Reals>(d + k0, count);
    const Reals xs = load<Reals>(x + k0, count);
    const Reals as = load<Reals>(a + k0, count);
    using Update = Exact<V>;
    if constexpr (requires { typename Update::Fallback; }) {
      bool covered = true;
      for (int k = 0; k < count; ++k)
        covered &= Update::covers(least<V>(smaller_nonzero<V>(spread<V>(__builtin_inff()), spread<V>(multipliers[k]))),
                                  least<V>(smaller_nonzero<V>(spread<V>(__builtin_inff()), spread<V>(xs[k]))));
      if (!covered) {
        using Fallback = typename Update::Fallback;
        store(a + k0, Fallback(multipliers)(as, Fallback::column(xs)), count);
        continue;
      }
    }
    store(a + k0, Update(multipliers)(as, Update::column(xs)), count);
  }
}

template <int W, Loop loop>
constexpr Kernels kernels_of_width() {
  return {&eliminate<Vectors<W>, Exact, loop>, &eliminate<Vectors<W>, PlainUpdate, loop>,
          &exact_update_lanes<Vectors<W>>};
}

}  // namespace
}  // namespace solver::detail
