// SPDX-License-Identifier: MIT
#include "accuracy/exact_matrix.h"

namespace accuracy {

Dyadic max(const Dyadic& a, const Dyadic& b) { return compare(a, b) >= 0 ? a : b; }

ExactMatrix product(const ExactMatrix& a, const ExactMatrix& b) {
  ExactMatrix p(a.rows, b.columns);
  for (int i = 0; i < a.rows; ++i)
    for (int k = 0; k < a.columns; ++k) {
      const Dyadic& f = a(i, k);
      if (is_zero(f)) continue;
      for (int j = 0; j < b.columns; ++j)
        if (!is_zero(b(k, j))) p(i, j) = p(i, j) + f * b(k, j);
    }
  return p;
}

ExactMatrix magnitudes(const ExactMatrix& a) {
  ExactMatrix m = a;
  for (Dyadic& v : m.elements) v = magnitude(v);
  return m;
}

Dyadic norm(const ExactMatrix& m) {
  Dyadic largest;
  for (int i = 0; i < m.rows; ++i) {
    Dyadic sum;
    for (int j = 0; j < m.columns; ++j) sum = sum + magnitude(m(i, j));
    largest = max(largest, sum);
  }
  return largest;
}

Dyadic column_norm(const ExactMatrix& m, int l) {
  Dyadic largest;
  for (int i = 0; i < m.rows; ++i) largest = max(largest, magnitude(m(i, l)));
  return largest;
}

Dyadic distance_from_identity(const ExactMatrix& m) {
  Dyadic largest;
  for (int i = 0; i < m.rows; ++i) {
    Dyadic sum;
    for (int j = 0; j < m.columns; ++j) sum = sum + magnitude(i == j ? Dyadic{1, 0} - m(i, j) : m(i, j));
    largest = max(largest, sum);
  }
  return largest;
}

}  // namespace accuracy
