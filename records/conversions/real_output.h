// SPDX-License-Identifier: MIT
// Conversion of a real item into its F or E output field.
#pragma once

#include <span>

namespace records {

enum class RealLayout : char { fixed = 'F', exponent = 'E' };

// One F or E descriptor as the format scanner saw it, with the statement's
// scale factor. Limits the scanner guarantees: 1 <= width <= 1024,
// 0 <= decimals <= 1'000'000, -1'000'000 <= scale <= 1'000'000.
struct RealField {
  RealLayout layout;
  int width;
  int decimals;
  int scale;
};

// Writes `value` into `field`, whose size is exactly desc.width columns:
// right-aligned digits, blanks on the left, asterisks when it does not fit,
// '+' or '-' across the field for an infinity and '?' for a NaN. A real item
// (single precision) widens to double without change; a double-precision
// value goes through the same digits, rounding and layout.
void convert_real(double value, RealField desc, std::span<char> field) noexcept;

}  // namespace records
