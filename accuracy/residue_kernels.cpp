// SPDX-License-Identifier: MIT
// The baseline loops of the elimination by residues, and the choice of
// instruction set for the running CPU.
#include "accuracy/residue_kernels.h"

#include <array>

#if ACCURACY_HAS_AVX2_KERNELS
#include <sys/platform/x86.h>
#endif

namespace accuracy::detail {

#if ACCURACY_HAS_AVX2_KERNELS
extern const ResidueKernels avx2_residue_kernels;
#endif

namespace {

constexpr ResidueKernels baseline_residue_kernels = residue_kernels_for<Baseline>();

// glibc reads the CPU's features once, at start-up; asking it costs no
// further CPUID.
std::span<const ResidueKernels* const> runnable() {
#if ACCURACY_HAS_AVX2_KERNELS
  static const std::array<const ResidueKernels*, 2> both{&baseline_residue_kernels, &avx2_residue_kernels};
  static const bool avx2 = CPU_FEATURE_ACTIVE(AVX2);
  return std::span(both).first(avx2 ? 2 : 1);
#else
  static const std::array<const ResidueKernels*, 1> one{&baseline_residue_kernels};
  return one;
#endif
}

}  // namespace

const ResidueKernels& residue_kernels() { return *runnable().back(); }

std::span<const ResidueKernels* const> runnable_residue_kernels() { return runnable(); }

}  // namespace accuracy::detail
