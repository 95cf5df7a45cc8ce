// SPDX-License-Identifier: MIT
// The one compound assignment of the elimination, a - d * x, evaluated the
// way every assignment of the programs is: from single-precision operands in
// extended precision (64-bit significand, round to nearest), the result
// rounded to single precision when it is stored. The product of two floats
// is exact in that format, so the only roundings are the difference to 64
// bits and then the stored value to 24 bits. That double rounding differs,
// in rare cases, from a single rounding (fmaf), from a difference rounded to
// 53 bits (double) and from plain float arithmetic.
//
// extended_update_soft holds the rule with double arithmetic only; the
// solver's vectorised update (update_rules.h) applies the same rule
// lane by lane in double, or, where the lanes have a fused multiply-add of
// reals, rounds once in single precision and keeps the double rule for the
// vectors where that can differ; it falls back on extended_update_soft for
// the rarest case, a possible midpoint below 2^-126. extended_update_x87
// evaluates the assignment on the x87 unit, where long double is the 80-bit
// format; it is the reference the tests hold the rule against, and the
// arithmetic of the scalar elimination kept for comparison
// (scalar_reference.h).
#pragma once

#include <cfloat>
#include <cstdint>

#if (defined(__x86_64__) || defined(__i386__)) && LDBL_MANT_DIG == 64
#define SOLVER_EXTENDED_X87 1
#else
#define SOLVER_EXTENDED_X87 0
#endif

namespace solver {

#if SOLVER_EXTENDED_X87
// a - d * x through the x87 unit: loads, an exact product, a difference
// rounded to 64 bits, a store rounded to 24 bits. Needs 64-bit precision
// control and round to nearest, as the record layer's start-up sets them
// (also the Linux default).
inline float extended_update_x87(float a, float d, float x) {
  return static_cast<float>(static_cast<long double>(a) - static_cast<long double>(d) * static_cast<long double>(x));
}
#endif

// a - d * x in extended precision, computed with double arithmetic.
//
// p = d * x is exact in double (48 significand bits, exponents from -298 to
// 256), and s = a - p is the exact difference v rounded to 53 bits. For every
// v, R24(R64(v)) equals R24(s), except when s is exactly a midpoint between
// two neighbouring floats and v is not: then the 64-bit rounding of v, which
// is finer than 53 bits, may move it off the midpoint. A midpoint has at most
// 25 significant bits, so its low 28 bits in double are zero; only then does
// the rule look closer (extended_update_near_midpoint). Infinities and NaNs
// pass through s.
//
// Out of line on purpose: the vectorised update calls it from code built
// for other instruction sets, and must not share an inline copy with them.
float extended_update_soft(float a, float d, float x);

// The low 28 significand bits of a double, clear in every midpoint.
inline constexpr std::uint64_t midpoint_clear_bits = 0x0FFF'FFFFu;

namespace detail {
// The rare case of extended_update_soft: s = a - p rounded to 53 bits has
// its low 28 significand bits clear, so it may be a rounding midpoint of
// single precision, where what was lost below bit 53 decides.
float extended_update_near_midpoint(double a, double p, double s);
}  // namespace detail

}  // namespace solver
