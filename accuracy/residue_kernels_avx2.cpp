// SPDX-License-Identifier: MIT
// The loops of the elimination by residues with four lanes, for x86-64 CPUs
// with AVX2. This file alone is built with -mavx2 (nothing that changes how
// an expression rounds), and runs only where the CPU reports AVX2
// (residue_kernels.cpp).
#include <immintrin.h>

#include "accuracy/residue_kernels.h"

namespace accuracy::detail {

struct Avx2;

// The compiler cannot know that the products' factors have 32 bits, and
// multiplies 64-bit lanes the long way: one vpmuludq does it here. Digit l
// of the four sums stays in a register while the primes go by.
template <>
void combine_four<Avx2>(std::uint64_t* sum, const std::uint32_t* digits, const std::uint32_t* y, std::size_t stride,
                        std::size_t count, std::size_t length) {
  // The four values' weights of every prime.
  __m256i weights[max_primes];
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t* w = y + i * stride;
    weights[i] = _mm256_setr_epi64x(w[0], w[1], w[2], w[3]);
  }
  for (std::size_t l = 0; l < length; ++l) {
    __m256i s = _mm256_setzero_si256();
    for (std::size_t i = 0; i < count; ++i) {
      const __m256i digit = _mm256_set1_epi64x(digits[i * length + l]);
      s = _mm256_add_epi64(s, _mm256_mul_epu32(digit, weights[i]));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(sum + 4 * l), s);
  }
}

extern const ResidueKernels avx2_residue_kernels = residue_kernels_for<Avx2>();

}  // namespace accuracy::detail
