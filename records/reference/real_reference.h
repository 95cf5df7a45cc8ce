// SPDX-License-Identifier: MIT
// A second, slow and plain conversion of reals into F and E fields, kept only
// to check the record layer's own: the exact decimal value of the float from
// big-integer arithmetic, rounded to 18 digits, then the rounding to the field
// and the layout worked out again step by step.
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

}  // namespace reference
