// SPDX-License-Identifier: MIT
// How good is a solution that single-precision elimination found?
//
// A and b are the stored system, the single-precision values the solver
// received; x^ its solutions, X^ the inverse it left in place of A; x* and
// A^-1 the exact solution and inverse of the stored system; r = b - A x^
// the exact residual; E = I - X^ A; u = 2^-24; every norm is the infinity
// norm. Everything is computed exactly and rounded once, to the nearest
// double unless said otherwise:
//
//   condition         ||A|| ||A^-1||
//   componentwise     || |A^-1| (|A||x*| + |b|) || / ||x*||, none when x* = 0;
//                     with no constant vector || |A^-1||A||A^-1| || / ||A^-1||
//   from_inverse      ||A|| ||X^||, what a program without exact arithmetic sees
//   backward_error    max_i |r|_i / (|A||x^| + |b|)_i, rows where both are 0 skipped
//   estimated_bound   || |X^| (|r| + (n+1) u (|A||x^| + |b|)) || / ||x^||
//   guaranteed_bound  ||X^ r|| / ((1 - ||E||) ||x^||) when ||E|| < 1, rounded
//                     upward: x^ - x* = -(I - E)^-1 X^ r, so it holds
//   error             ||x^ - x*|| / ||x^|| (0 when x^ = x* = 0); with no
//                     constant vector ||X^ - A^-1|| / ||A^-1||
//   residual          ||A X^ - I||, with no constant vector only
//
// Both bounds and every figure made from X^ are none when X^ is not finite
// (it can overflow where x^ does not), and the bounds and the error are none
// when x^ = 0 (but the error is 0 when x* = 0 too).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace accuracy {

inline constexpr int max_vectors = 3;

// A figure, or none where it is not defined.
using Figure = std::optional<double>;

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
    not_finite,          // an infinity or a NaN in the system or the results it reports
    exactly_singular,    // the stored matrix has rank below its order
    singular_in_single,  // the solver found it singular, but it is not
  };
  Kind kind = Kind::figures;
  std::int32_t rank = 0;  // exactly_singular
  // figures and singular_in_single:
  double condition = 0.0;
  std::array<Figure, max_vectors> componentwise{};  // [0] for the inverse when vectors == 0
  bool ill_conditioned = false;                     // componentwise x u >= 1 for some vector, decided exactly
  // figures:
  Figure from_inverse;
  std::array<double, max_vectors> backward_error{};
  std::array<Figure, max_vectors> estimated_bound{};
  std::array<Figure, max_vectors> guaranteed_bound{};
  std::array<Figure, max_vectors> error{};  // [0] for the inverse when vectors == 0
  Figure residual;                          // vectors == 0
  // Value by value, column by column with `order` rows: the solutions (the
  // inverse when vectors == 0). correct_digits: the largest d in 0 ... 8 with
  // |x^_i - x*_i| <= 10^-d |x*_i|, else 0; for x*_i = 0, 8 if x^_i = 0, else 0.
  // correctly_rounded: x* (A^-1) rounded to the nearest single.
  std::vector<std::int32_t> correct_digits;
  std::vector<float> correctly_rounded;
};

// `singular` is the solver's flag.
Assessment assess(const StoredSystem& system, bool singular);

// ||x^ - 1||: how far `solution` (order values) lies from all ones.
double distance_from_ones(const float* solution, std::int32_t order);

}  // namespace accuracy
