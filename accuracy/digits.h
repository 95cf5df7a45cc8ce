// SPDX-License-Identifier: MIT
// Integers written as sums of base-2^26 digits, the form in which the
// residues' reconstruction and the exact products add up their terms.
#pragma once

#include <cstdint>
#include <span>

#include "accuracy/exact.h"

namespace accuracy {

inline constexpr int digit_bits = 26;

// The value sum_l digits[l] x 2^(26 l), each digit of either sign and below
// 2^62 in magnitude, must be less than 2^(26 size - 1) in magnitude. Takes
// the carries: afterwards every digit is in [0, 2^26) and together they
// hold the magnitude. Returns whether the value is below 0.
bool take_carries(std::span<std::int64_t> digits);

// The number of bits of the magnitude that take_carries left.
long bit_length(std::span<const std::int64_t> magnitude);

// The integer of that magnitude and sign.
Integer integer_from_magnitude(std::span<const std::int64_t> magnitude, bool negative);

// Both steps: the integer sum_l digits[l] x 2^(26 l), under the same
// condition; the digits are overwritten.
Integer integer_from_digits(std::span<std::int64_t> digits);

}  // namespace accuracy
