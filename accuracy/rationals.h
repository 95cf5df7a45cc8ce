// SPDX-License-Identifier: MIT
// Quotients of exact values, decided and rounded without a rounding on the
// way: the figures that are ratios (a bound, a condition number, a
// component of x* = d x* / d) compared and printed exactly.
#pragma once

#include "accuracy/exact.h"

namespace accuracy {

// -1, 0 or 1 as a / b <, ==, > c / d; b and d not 0, of either sign.
int compare_quotients(const Dyadic& a, const Dyadic& b, const Dyadic& c, const Dyadic& d);

// numerator / denominator rounded once to the nearest single (ties to
// even): the correctly rounded value of an exact quotient. Beyond the
// single range an infinity of its sign, below half the least subnormal a
// zero of its sign; denominator must not be 0.
float quotient_to_single(const Dyadic& numerator, const Dyadic& denominator);

}  // namespace accuracy
