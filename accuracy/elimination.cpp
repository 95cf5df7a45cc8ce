// SPDX-License-Identifier: MIT
#include "accuracy/elimination.h"

#include <utility>

#include "accuracy/residues.h"

namespace accuracy {
namespace {

// The first row from `from` on whose element in column j is not 0, or -1.
int pivot_row(const IntegerRows& m, int from, int j) {
  for (int i = from; i < m.rows; ++i)
    if (!m(i, j).is_zero()) return i;
  return -1;
}

void swap_rows(const IntegerRows& m, int a, int b) {
  for (int j = 0; j < m.columns; ++j) m(a, j).swap(m(b, j));
}

}  // namespace

// Column j of the square block is eliminated by the pivot in row `rank_`;
// a column with nothing but zeros in the rows left adds nothing to the rank
// and is passed over. Every element the step changes is then a minor of
// order rank_ + 1 of the original matrix, which is why the division by the
// previous pivot (a minor of order rank_) is exact.
//
// Columns left of j in the square block are 0 in every row but the pivot
// rows, and stay so; they are skipped. A zero times a zero stays zero
// whatever the pivots, which skips the untouched part of an identity block.
//
// A matrix of full rank is eliminated by residues instead, far faster; the
// elimination here is what finds the rank of the others.
Elimination::Elimination(IntegerRows m, Denominator denominator) {
  if (eliminate_by_residues(m, pivot_, denominator)) {
    rank_ = m.rows;
    return;
  }
  Integer previous = 1;
  Integer product;
  Integer other;
  for (int j = 0; j < m.rows; ++j) {
    const int r = pivot_row(m, rank_, j);
    if (r < 0) continue;
    if (r != rank_) swap_rows(m, r, rank_);
    const int k = rank_++;
    const Integer& p = m(k, j);
    for (int i = 0; i < m.rows; ++i) {
      if (i == k) continue;
      Integer& f = m(i, j);
      for (int c = j + 1; c < m.columns; ++c) {
        Integer& e = m(i, c);
        const Integer& g = m(k, c);
        const bool e_zero = e.is_zero();
        const bool fg_zero = f.is_zero() || g.is_zero();
        if (e_zero && fg_zero) continue;
        if (e_zero) {
          product = -f * g;
        } else {
          product = p * e;
          if (!fg_zero) {
            other = f * g;
            product -= other;
          }
        }
        e = product / previous;
      }
      f = 0;
    }
    previous = p;
  }
  if (rank_ == m.rows) {
    for (int i = 0; i < m.rows; ++i) m(i, i) = previous;
  }
  pivot_ = std::move(previous);
}

}  // namespace accuracy
