// SPDX-License-Identifier: MIT
// Exact matrices and the few operations on them that the accuracy report
// is made of: products, magnitudes, infinity norms and quotients compared
// without rounding.
#pragma once

#include <vector>

#include "accuracy/exact.h"

namespace accuracy {

// An exact matrix, row by row.
struct ExactMatrix {
  int rows = 0;
  int columns = 0;
  std::vector<Dyadic> elements;
  ExactMatrix() = default;
  ExactMatrix(int rows_, int columns_) : rows(rows_), columns(columns_), elements(std::size_t(rows_ * columns_)) {}
  const Dyadic& operator()(int i, int j) const { return elements[std::size_t(i * columns + j)]; }
  Dyadic& operator()(int i, int j) { return elements[std::size_t(i * columns + j)]; }
};

Dyadic max(const Dyadic& a, const Dyadic& b);

// a b, exactly.
ExactMatrix product(const ExactMatrix& a, const ExactMatrix& b);

// The matrix of the magnitudes |a(i, j)|.
ExactMatrix magnitudes(const ExactMatrix& a);

// max_i sum_j |m(i, j)|.
Dyadic norm(const ExactMatrix& m);

// max_i |m(i, l)|: the norm of column l.
Dyadic column_norm(const ExactMatrix& m, int l);

// ||I - m|| for a square m.
Dyadic distance_from_identity(const ExactMatrix& m);

// A quotient of two exact values, compared with others without rounding;
// the denominator is positive.
struct Ratio {
  Dyadic numerator;
  Dyadic denominator{1, 0};
  bool exceeds(const Ratio& other) const {
    return compare(numerator * other.denominator, other.numerator * denominator) > 0;
  }
  double rounded() const { return quotient(numerator, denominator); }
};

}  // namespace accuracy
