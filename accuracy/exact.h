// SPDX-License-Identifier: MIT
// Exact arithmetic on the values that single precision can hold.
//
// Every finite float is a binary fraction m x 2^e with |m| < 2^24, so sums,
// differences and products of floats are binary fractions too: Dyadic holds
// them exactly, with an integer of any size. Quotients are kept as a pair
// and rounded once, by quotient(), when a figure is printed.
#pragma once

#include "accuracy/cpp_int.h"

namespace accuracy {

using Integer = boost::multiprecision::cpp_int;

// mantissa x 2^exponent.
struct Dyadic {
  Integer mantissa;
  long exponent = 0;
};

// The exact value of a finite float.
Dyadic exact(float value);

Dyadic operator+(const Dyadic& a, const Dyadic& b);
Dyadic operator-(const Dyadic& a, const Dyadic& b);
Dyadic operator*(const Dyadic& a, const Dyadic& b);
Dyadic magnitude(const Dyadic& a);
// -1, 0 or 1 as a < b, a == b, a > b.
int compare(const Dyadic& a, const Dyadic& b);
bool is_zero(const Dyadic& a);
// The larger of a and b (a when they are equal).
Dyadic max(const Dyadic& a, const Dyadic& b);

// numerator / denominator rounded to the nearest double (ties to even): the
// one rounding of every figure of the accuracy report. A quotient beyond the
// double range is an infinity of its sign; denominator must not be 0.
double quotient(const Dyadic& numerator, const Dyadic& denominator);

namespace detail {
// A binary floating-point format: `bits` significant bits, normal from
// 2^least up to below 2^(largest + 1).
struct BinaryFormat {
  long bits;
  long least;
  long largest;
};
// numerator / denominator rounded once to the nearest value of `format`
// (ties to even), held in a double, which holds every value of a format
// no wider than its own; beyond the range an infinity of its sign.
double rounded_quotient(const Dyadic& numerator, const Dyadic& denominator, const BinaryFormat& format);
}  // namespace detail

}  // namespace accuracy
