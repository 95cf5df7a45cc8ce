// SPDX-License-Identifier: MIT
// The extended-precision update with double arithmetic, and its rare case.
#include "solver/extended.h"

#include <algorithm>
#include <cmath>

#include "records/base/bit_cast.h"

namespace solver {

float extended_update_soft(float a, float d, float x) {
  const double p = static_cast<double>(d) * static_cast<double>(x);
  const double s = static_cast<double>(a) - p;
  if ((records::bit_cast<std::uint64_t>(s) & midpoint_clear_bits) != 0) return static_cast<float>(s);
  return detail::extended_update_near_midpoint(static_cast<double>(a), p, s);
}

namespace detail {

// Returns R24(R64(a - p)) given s = a - p rounded to 53 bits, for an s whose
// low 28 significand bits are clear; p is an exact product of two floats.
float extended_update_near_midpoint(double a, double p, double s) {
  const float stored = static_cast<float>(s);
  if (!std::isfinite(s)) return stored;

  // Two-sum: e is what the 53-bit difference lost, v = s + e exactly.
  const double b = -p;
  const double b_part = s - a;
  const double e = (a - (s - b_part)) + (b - b_part);

  // Is s the midpoint between the floats `below` and the one after it?
  // Below the normal range the spacing is that of the smallest subnormal.
  const double t = std::fabs(s);
  float below = std::fabs(stored);
  if (static_cast<double>(below) > t) below = std::nextafter(below, 0.0f);
  const int below_exponent = std::max(std::ilogb(below), FLT_MIN_EXP - 1);
  const double half_spacing = std::ldexp(1.0, below_exponent - FLT_MANT_DIG);
  if (t != static_cast<double>(below) + half_spacing) return stored;

  // s is a midpoint and v = s + e. Rounded to 64 bits, v stays on the
  // midpoint while |e| is at most half a unit in the 64th bit (at exactly
  // half the tie goes to s, whose 64-bit significand is even); the 24-bit
  // rounding is then a tie, to even, as `stored` is. Otherwise v rounds to
  // the float on e's side. The unit is that of s's binade: v can only leave
  // it downwards from a power of two, and the one midpoint that is a power
  // of two, 2^-150, ties to zero, which is the float on that side anyway.
  const bool away_from_zero = (e > 0) == (s > 0);
  if (std::fabs(e) <= std::ldexp(1.0, std::ilogb(t) - 64)) return stored;
  const float magnitude = away_from_zero ? std::nextafter(below, INFINITY) : below;
  return std::copysign(magnitude, stored);
}

}  // namespace detail
}  // namespace solver
