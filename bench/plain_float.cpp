// SPDX-License-Identifier: MIT
#include "bench/plain_float.h"

namespace bench {

using solver::detail::Elimination;
using solver::detail::Lanes;

// Without extern a const at namespace scope would be local to this source file.
extern const Elimination baseline_plain_float;
#if SOLVER_HAS_AVX2_KERNELS
extern const Elimination avx2_plain_float;
extern const Elimination avx2_one_block_plain_float;
#endif

Elimination plain_float_elimination(Lanes lanes) {
  // Tested first, so that an AVX2 pointer is returned only where those lanes run.
  if (!solver::detail::runs(lanes)) return nullptr;
#if SOLVER_HAS_AVX2_KERNELS
  if (lanes == Lanes::avx2) return avx2_plain_float;
  if (lanes == Lanes::avx2_one_block) return avx2_one_block_plain_float;
#endif
  return baseline_plain_float;
}

}  // namespace bench
