// SPDX-License-Identifier: MIT
// Exact products of the programs' single-precision matrices, and of the
// exact values the elimination gives, without a rounding anywhere.
//
// Every sum here is added up in one fixed-point accumulator of base-2^26
// digits spanning the terms' exponents, so that a dot product of n floats
// costs n small integer additions, not n big-integer ones. Every float read
// must be finite.
#pragma once

#include <span>
#include <vector>

#include "accuracy/elimination.h"
#include "accuracy/exact.h"

namespace accuracy {

// A single-precision matrix as the programs store it, column by column:
// element (i, j), counted from 0, at data[j * leading + i].
struct FloatMatrix {
  const float* data;
  int leading;
  int rows;
  int columns;
  float operator()(int i, int j) const { return data[std::size_t(j) * std::size_t(leading) + std::size_t(i)]; }
};

// The stored system as integers, row by row, as the elimination takes it:
// row i of [A | I | B] times 2^scale[i], the least power of two that makes
// row i of A and B whole. With S = diag(2^scale) the elimination leaves
// d x (S A)^-1 [I | S B] in the columns after the first n, so that
// d A^-1 (i, j) = rows()(i, n + j) x 2^scale[j] and d x*(i) = rows()(i, 2n + l).
struct ScaledSystem {
  int n = 0;
  int columns = 0;
  std::vector<Integer> elements;
  std::vector<long> scale;
  IntegerRows rows() { return {elements, n, columns}; }
};
ScaledSystem scaled_system(FloatMatrix A, FloatMatrix B);

// An exact matrix, row by row. Its values' mantissas are not reduced: two
// equal values may differ in mantissa and exponent (compare() them).
struct DyadicMatrix {
  int rows = 0;
  int columns = 0;
  std::vector<Dyadic> elements;
  const Dyadic& operator()(int i, int j) const {
    return elements[std::size_t(i) * std::size_t(columns) + std::size_t(j)];
  }
};

// X A exactly; X.columns == A.rows. With X = X^ and A the stored matrix,
// X^ A; with A x^ the product for the residual.
DyadicMatrix exact_product(FloatMatrix X, FloatMatrix A);

// C - X A exactly, C of the product's shape: with C = B, X = A and A = x^,
// the residuals b - A x^ of every constant vector.
DyadicMatrix exact_residual(FloatMatrix C, FloatMatrix X, FloatMatrix A);

// I - X A exactly, X A square: E = I - X^ A, whose norm decides whether
// the computed inverse proves a bound.
DyadicMatrix exact_identity_minus_product(FloatMatrix X, FloatMatrix A);

// The row sums of |I - X A|, exactly, without the elements: the largest is
// ||E|| for E = I - X^ A (or ||I - A X^||).
std::vector<Dyadic> identity_minus_product_row_sums(FloatMatrix X, FloatMatrix A);

// |C| + |X| |A| exactly: with C = B, X = A and A = x^, the scale
// |b| + |A| |x^| of the componentwise backward error.
DyadicMatrix exact_magnitude_sum(FloatMatrix C, FloatMatrix X, FloatMatrix A);

// X V exactly, for exact V (X.columns == V.rows): X^ r with r the exact
// residual. With `magnitudes`, |X| |V|: |A| |x*| with x* exact.
DyadicMatrix exact_product(FloatMatrix X, const DyadicMatrix& V, bool magnitudes = false);

// sum_j |M(i, j)| for every row i, exactly: the row sums whose largest is
// ||M||, for the stored matrix and the computed inverse alike.
std::vector<Dyadic> magnitude_row_sums(FloatMatrix M);
// The same for an exact matrix: ||I - X^ A|| from E.
std::vector<Dyadic> magnitude_row_sums(const DyadicMatrix& M);

// sum_j |M(i, first + j)| 2^scale[j] |v_j| for every row i, exactly, with
// j < v.size() == scale.size(). After the elimination of [S A | I | S B]
// (S = diag(2^s_i) making the rows whole), M(i, n + j) 2^s_j is
// d A^-1(i, j); so with first = n and scale = s this is |d| |A^-1| |v|, and
// with v all ones |d| times the row sums of |A^-1|.
std::vector<Dyadic> magnitude_product(const IntegerRows& m, int first, std::span<const long> scale,
                                      std::span<const Dyadic> v);

// The largest element of magnitude_product(m, first, scale, v), exactly,
// with only the rows that may hold it summed exactly: the norm
// || |d| |A^-1| |v| || of the componentwise condition.
Dyadic largest_magnitude_product(const IntegerRows& m, int first, std::span<const long> scale,
                                 std::span<const Dyadic> v);

}  // namespace accuracy
