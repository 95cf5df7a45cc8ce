// SPDX-License-Identifier: MIT
// Fraction-free Gauss-Jordan elimination on an integer matrix.
#pragma once

#include <cstdint>
#include <span>

#include "accuracy/exact.h"

namespace accuracy {

// An integer matrix stored row by row: element (i, j), counted from 0, is
// at i * columns + j. Its leading rows x rows block is the square matrix
// that is eliminated; the columns after it are carried along.
struct IntegerRows {
  std::span<Integer> elements;
  int rows;
  int columns;
  Integer& operator()(int i, int j) const { return elements[std::size_t(i) * std::size_t(columns) + std::size_t(j)]; }
};

// What the common factor d of an elimination's results must be.
enum class Denominator : std::uint8_t {
  determinant,  // +-det S
  any,          // some integer d != 0 that makes d S^-1 whole: enough where only
                // quotients of the results by d are wanted
};

// Eliminates the leading square block S of `m` in place, every step on
// integers: the update of step k is (p e - f g) / p', p' the previous
// pivot, and the division is exact (Bareiss). Returns the rank of S.
//
// Full rank: afterwards S has become d x I and every carried column c has
// become d x S^-1 c, with d = determinant() = +-det S (the sign of the row
// interchanges is not tracked: d is the common factor the results carry).
// With Denominator::any, d may be another common factor (det S divided or
// multiplied by a whole number), whatever the residues prove soonest.
// Rank below rows: the contents are those of the interrupted elimination.
class Elimination {
 public:
  explicit Elimination(IntegerRows m, Denominator denominator = Denominator::determinant);
  int rank() const { return rank_; }
  const Integer& determinant() const { return pivot_; }

 private:
  int rank_ = 0;
  Integer pivot_;
};

}  // namespace accuracy
