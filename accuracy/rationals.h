// SPDX-License-Identifier: MIT
// Quotients of exact values compared without a rounding on the way: the
// figures that are ratios (a bound, a condition number, a component of
// x* = d x* / d) decided exactly. Their roundings are in rounding.h.
#pragma once

#include "accuracy/exact.h"

namespace accuracy {

// -1, 0 or 1 as a / b <, ==, > c / d; b and d not 0, of either sign.
int compare_quotients(const Dyadic& a, const Dyadic& b, const Dyadic& c, const Dyadic& d);

}  // namespace accuracy
