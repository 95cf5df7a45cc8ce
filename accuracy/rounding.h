// SPDX-License-Identifier: MIT
// The roundings of exact values that the accuracy report needs beside the
// nearest double of quotient(): to the nearest single, upward to a double,
// and upward to the decimal digits a figure is printed with.
#pragma once

#include "accuracy/exact.h"

namespace accuracy {

// The exact value of a finite double.
Dyadic exact_double(double value);

// numerator / denominator rounded once to the nearest single (ties to
// even), subnormals included; beyond the single range an infinity of its
// sign. denominator must not be 0.
float quotient_to_single(const Dyadic& numerator, const Dyadic& denominator);

// The least double at or above numerator / denominator, for a quotient
// that is not negative: what a bound is rounded to. denominator > 0.
double quotient_upward(const Dyadic& numerator, const Dyadic& denominator);

// The double nearest to the least decimal of `significant` digits at or
// above `value` (finite, not negative). Printed with that many significant
// digits it shows that decimal, which is then itself at or above `value`.
double upward_in_digits(double value, int significant);

}  // namespace accuracy
