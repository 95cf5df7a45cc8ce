// SPDX-License-Identifier: MIT
// The choice of the elimination's instruction set for the running CPU.
#include "solver/elimination.h"

#if SOLVER_HAS_AVX2_KERNELS
// glibc's copy of the CPU's feature bits, which it reads at start-up anyway:
// asking it costs no CPUID instruction (libgcc's __builtin_cpu_supports
// runs a dozen more at every start, each a trap to the hypervisor on a
// virtual machine). The header is C: its inline functions return _Bool,
// which g++ takes in C++ and clang++ does not.
#define _Bool bool
#include <sys/platform/x86.h>
#undef _Bool
#endif

namespace solver::detail {

extern const Elimination baseline_elimination;
#if SOLVER_HAS_AVX2_KERNELS
extern const Elimination avx2_elimination;
extern const Elimination avx2_one_block_elimination;
#endif

bool runs(Lanes lanes) {
  if (lanes == Lanes::baseline) return true;
#if SOLVER_HAS_AVX2_KERNELS
  return CPU_FEATURE_ACTIVE(AVX2) && CPU_FEATURE_ACTIVE(FMA);
#else
  return false;
#endif
}

Elimination elimination(Lanes lanes) {
  if (!runs(lanes)) return nullptr;
#if SOLVER_HAS_AVX2_KERNELS
  if (lanes == Lanes::avx2) return avx2_elimination;
  if (lanes == Lanes::avx2_one_block) return avx2_one_block_elimination;
#endif
  return baseline_elimination;
}

Lanes lanes_for(std::int32_t N) {
  static const bool wide = runs(Lanes::avx2);
  if (!wide || N < 8) return Lanes::baseline;
  return N == 8 ? Lanes::avx2_one_block : Lanes::avx2;
}

}  // namespace solver::detail
