// The choice of the elimination's instruction set for the running CPU.
#include "solver/elimination.h"

namespace solver::detail {

extern const Kernels baseline_kernels;
#if SOLVER_HAS_AVX2_KERNELS
extern const Kernels avx2_kernels;
#endif

const Kernels* kernels(Lanes lanes) {
  switch (lanes) {
    case Lanes::baseline:
      return &baseline_kernels;
    case Lanes::avx2:
#if SOLVER_HAS_AVX2_KERNELS
      if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")) return &avx2_kernels;
#endif
      return nullptr;
  }
  return nullptr;
}

const Kernels& best_kernels() {
  static const Kernels* const best = [] {
    const Kernels* wide = kernels(Lanes::avx2);
    return wide != nullptr ? wide : kernels(Lanes::baseline);
  }();
  return *best;
}

}  // namespace solver::detail
