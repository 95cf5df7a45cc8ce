// SPDX-License-Identifier: MIT
// How good is a solution that single-precision elimination found?
//
// A and b are the stored system, the single-precision values the solver
// received; x^ its solutions, X^ the inverse it left in place of A; x* and
// A^-1 the exact solution and inverse of the stored system; u = 2^-24; every
// norm is the infinity norm. Everything is computed exactly and rounded once,
// to the nearest double, for printing:
//
//   condition       ||A|| ||A^-1||
//   from_inverse    ||A|| ||X^||, what a program without exact arithmetic sees
//   backward_error  max_i |b - A x^|_i / (|A||x^| + |b|)_i, rows where both are 0 skipped
//   error_bound     || |X^| (|r| + (n+1) u (|A||x^| + |b|)) || / ||x^||, r = b - A x^
//                   (the numerator alone when x^ = 0)
//   error           ||x^ - x*|| / ||x*|| (||x^|| when x* = 0); with no
//                   constant vector ||X^ - A^-1|| / ||A^-1||
//   residual        ||A X^ - I||, with no constant vector only
#pragma once

#include <array>
#include <cstdint>

namespace accuracy {

inline constexpr int max_vectors = 3;

// The system as the solver received it and what it left, every array column
// by column with `leading` rows: A and X^ (inverse) order x order, B and x^
// (solutions) order x vectors. inverse and solutions are read only when the
// solver did not report the matrix singular.
struct StoredSystem {
  std::int32_t order;
  std::int32_t vectors;  // 0 to max_vectors; 0: the inverse alone
  std::int32_t leading;
  const float* A;
  const float* B;
  const float* inverse;
  const float* solutions;
};

struct Assessment {
  enum class Kind : std::uint8_t {
    figures,             // the solver's results and their figures
    not_finite,          // an infinity or a NaN in the system or the results
    exactly_singular,    // the stored matrix has rank below its order
    singular_in_single,  // the solver found it singular, but it is not
  };
  Kind kind = Kind::figures;
  std::int32_t rank = 0;         // exactly_singular
  double condition = 0.0;        // figures, singular_in_single
  bool ill_conditioned = false;  // condition x u >= 1, decided exactly
  double from_inverse = 0.0;
  std::array<double, max_vectors> backward_error{};
  std::array<double, max_vectors> error_bound{};
  std::array<double, max_vectors> error{};  // [0] for the inverse when vectors == 0
  double residual = 0.0;                    // vectors == 0
};

// `singular` is the solver's flag.
Assessment assess(const StoredSystem& system, bool singular);

// ||x^ - 1||: how far `solution` (order values) lies from all ones.
double distance_from_ones(const float* solution, std::int32_t order);

}  // namespace accuracy
