// SPDX-License-Identifier: MIT
// A second, slow and plain conversion of reals, kept only to check the record
// layer's own. Output: the exact decimal value of the float from big-integer
// arithmetic, rounded to 18 digits, then the rounding to the field and the
// layout worked out again step by step. Input: the exact quotient of the
// decimal value and a power of two, rounded to a float.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace reference {

// Every significant digit of a finite real's magnitude: 0.D1 ... Dcount x
// 10^exponent, digits as numbers 0 ... 9. A zero has count 0 and exponent 0.
struct Expansion {
  std::array<std::uint8_t, 128> digit;
  int count;
  int exponent;
};

Expansion expand(std::uint32_t bits);

// The same for m x 2^q, with m < 2^26 and -151 <= q <= 104: a float, or the
// midpoint between two neighbouring floats.
Expansion expand(std::uint64_t m, int q);

// The 18-digit significand: digits = D1 ... D18 as one integer in
// [10^17, 10^18) (0 for a zero), rounded to nearest, a tie to an even D18.
struct Significand {
  std::uint64_t digits;
  int exponent;
};

Significand round_to_18(const Expansion& x);

// The field of `width` columns for the real with these bits under Fw.d
// (layout 'F') or Ew.d (layout 'E') with scale factor k.
std::string field(std::uint32_t bits, char layout, int width, int decimals, int scale);

// The same for a finite value whose 18 digits are already known.
std::string field(const Significand& s, bool negative, char layout, int width, int decimals, int scale);

// The bits of the float nearest to digits x 10^exponent, an exact tie to the
// even one; an infinity beyond the range, zero below it. Worked out by
// long division of big integers, bit by bit.
std::uint32_t nearest_float_bits(std::uint64_t digits, int exponent);

}  // namespace reference
