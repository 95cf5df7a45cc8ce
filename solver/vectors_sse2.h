// SPDX-License-Identifier: MIT
// The four lanes of SSE2, the baseline of every x86-64 CPU.
#pragma once

#include <cstdint>

#include <immintrin.h>

namespace solver::detail {
namespace {

// The lanes of one instruction set (solver/vectors.h says what each
// operation must do).
template <int W>
struct Vectors;

template <>
struct Vectors<4> {
  static constexpr int width = 4;
  typedef float Reals __attribute__((vector_size(16)));
  typedef std::int32_t Integers __attribute__((vector_size(16)));
  typedef double Doubles __attribute__((vector_size(16)));
  typedef std::int64_t Longs __attribute__((vector_size(16)));

  static void widen(Reals a, Doubles& lo, Doubles& hi) {
    lo = Doubles(_mm_cvtps_pd(__m128(a)));
    hi = Doubles(_mm_cvtps_pd(_mm_movehl_ps(__m128(a), __m128(a))));
  }
  static Reals narrow(Doubles lo, Doubles hi) {
    return Reals(_mm_movelh_ps(_mm_cvtpd_ps(__m128d(lo)), _mm_cvtpd_ps(__m128d(hi))));
  }
  static Integers low_words(Doubles lo, Doubles hi) {
    return Integers(_mm_shuffle_ps(__m128(lo), __m128(hi), _MM_SHUFFLE(2, 0, 2, 0)));
  }
  static Integers high_words(Doubles lo, Doubles hi) {
    return Integers(_mm_shuffle_ps(__m128(lo), __m128(hi), _MM_SHUFFLE(3, 1, 3, 1)));
  }
  static bool any(Integers mask) { return _mm_movemask_ps(__m128(mask)) != 0; }
  static bool differ(Reals a, Reals b) { return any(Integers(a) != Integers(b)); }
  static Doubles difference(Doubles a, Doubles d, Doubles x) { return a - d * x; }
  // maxps gives its second operand when either is a NaN.
  static Reals larger(Reals a, Reals b) { return Reals(_mm_max_ps(__m128(b), __m128(a))); }
  static constexpr bool fused = false;  // SSE2 has no fused multiply-add
};

}  // namespace
}  // namespace solver::detail
