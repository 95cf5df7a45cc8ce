// SPDX-License-Identifier: MIT
// The loops of the elimination by residues with four lanes, for x86-64 CPUs
// with AVX2. This file alone is built with -mavx2 (nothing that changes how
// an expression rounds), and runs only where the CPU reports AVX2
// (residue_kernels.cpp).
#include "accuracy/residue_kernels.h"

namespace accuracy::detail {

struct Avx2;

extern const ResidueKernels avx2_residue_kernels = residue_kernels_for<Avx2>();

}  // namespace accuracy::detail
