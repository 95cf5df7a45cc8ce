// SPDX-License-Identifier: MIT
// The choice of the elimination's instruction set for the running CPU.
#include "solver/elimination.h"

namespace solver::detail {

extern const Kernels baseline_kernels;
#if SOLVER_HAS_AVX2_KERNELS
extern const Kernels avx2_kernels;
extern const Kernels avx2_one_block_kernels;
#endif

const Kernels* kernels(Lanes lanes) {
  if (lanes == Lanes::baseline) return &baseline_kernels;
#if SOLVER_HAS_AVX2_KERNELS
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"))
    return lanes == Lanes::avx2 ? &avx2_kernels : &avx2_one_block_kernels;
#endif
  return nullptr;
}

const Kernels& kernels_for(std::int32_t N) {
  static const Kernels* const wide = kernels(Lanes::avx2);
  static const Kernels* const one_block = kernels(Lanes::avx2_one_block);
  if (wide == nullptr || N < 8) return baseline_kernels;
  return N == 8 ? *one_block : *wide;
}

}  // namespace solver::detail
