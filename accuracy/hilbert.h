// SPDX-License-Identifier: MIT
// The condition number of the exact Hilbert matrix H(i, j) = 1 / (i + j - 1).
#pragma once

#include <cstdint>

#include "accuracy/exact.h"

namespace accuracy {

// ||H|| ||H^-1|| of order n >= 1 as the exact fraction numerator / denominator.
struct Fraction {
  Integer numerator;
  Integer denominator;
};
Fraction hilbert_condition(std::int32_t n);

// The same, rounded to the nearest double.
double hilbert_condition_rounded(std::int32_t n);

}  // namespace accuracy
