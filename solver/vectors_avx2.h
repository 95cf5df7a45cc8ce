// SPDX-License-Identifier: MIT
// The eight lanes of AVX2 with FMA, only in the translation units built
// with -mavx2 -mfma (they run where the CPU reports both).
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
struct Vectors<8> {
  static constexpr int width = 8;
  typedef float Reals __attribute__((vector_size(32)));
  typedef std::int32_t Integers __attribute__((vector_size(32)));
  typedef double Doubles __attribute__((vector_size(32)));
  typedef std::int64_t Longs __attribute__((vector_size(32)));

  static void widen(Reals a, Doubles& lo, Doubles& hi) {
    lo = Doubles(_mm256_cvtps_pd(_mm256_castps256_ps128(__m256(a))));
    hi = Doubles(_mm256_cvtps_pd(_mm256_extractf128_ps(__m256(a), 1)));
  }
  static Reals narrow(Doubles lo, Doubles hi) {
    return Reals(
        _mm256_insertf128_ps(_mm256_castps128_ps256(_mm256_cvtpd_ps(__m256d(lo))), _mm256_cvtpd_ps(__m256d(hi)), 1));
  }
  static Integers low_words(Doubles lo, Doubles hi) {
    return Integers(_mm256_shuffle_ps(__m256(lo), __m256(hi), _MM_SHUFFLE(2, 0, 2, 0)));
  }
  static Integers high_words(Doubles lo, Doubles hi) {
    return Integers(_mm256_shuffle_ps(__m256(lo), __m256(hi), _MM_SHUFFLE(3, 1, 3, 1)));
  }
  static bool any(Integers mask) { return _mm256_movemask_ps(__m256(mask)) != 0; }
  static bool differ(Reals a, Reals b) {
    const __m256i bits = _mm256_xor_si256(__m256i(a), __m256i(b));
    return !_mm256_testz_si256(bits, bits);
  }
  static Doubles difference(Doubles a, Doubles d, Doubles x) {
    return Doubles(_mm256_fnmadd_pd(__m256d(d), __m256d(x), __m256d(a)));
  }
  static Reals larger(Reals a, Reals b) { return Reals(_mm256_max_ps(__m256(b), __m256(a))); }
  static constexpr bool fused = true;
  static Reals fused_difference(Reals a, Reals d, Reals x) {
    return Reals(_mm256_fnmadd_ps(__m256(d), __m256(x), __m256(a)));
  }
  static Reals fused_sum(Reals a, Reals b, Reals c) { return Reals(_mm256_fmadd_ps(__m256(a), __m256(b), __m256(c))); }
};

}  // namespace
}  // namespace solver::detail
