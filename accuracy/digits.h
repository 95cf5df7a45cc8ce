// SPDX-License-Identifier: MIT
// Integers written as sums of base-2^26 digits, the form in which the
// residues' reconstruction and the exact products add up their terms.
#pragma once

#include <cstdint>
#include <span>

#include "accuracy/exact.h"

namespace accuracy {

inline constexpr int digit_bits = 26;

// sum_l digits[l] x 2^(26 l), least significant first. Each digit may have
// either sign and any size below 2^62: carries are taken here. The digits
// are overwritten.
Integer integer_from_digits(std::span<std::int64_t> digits);

}  // namespace accuracy
