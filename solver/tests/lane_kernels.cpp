// SPDX-License-Identifier: MIT
#include "solver/tests/lane_kernels.h"

namespace solver::tests {

// A const at namespace scope has internal linkage by default, so extern is needed here and at the
// definition for the two to link.
extern const LaneUpdate baseline_lane_update;
#if SOLVER_HAS_AVX2_KERNELS
extern const LaneUpdate avx2_lane_update;
#endif

const std::vector<std::pair<const char*, const Kernels*>>& lane_kernels() {
  using detail::Lanes;
  // Static because the returned list keeps pointers to it.
  static const Kernels baseline{detail::elimination(Lanes::baseline), baseline_lane_update};
  static const std::vector<std::pair<const char*, const Kernels*>> all = [] {
    std::vector<std::pair<const char*, const Kernels*>> out{{"baseline lanes", &baseline}};
#if SOLVER_HAS_AVX2_KERNELS
    static const Kernels avx2{detail::elimination(Lanes::avx2), avx2_lane_update};
    // Differs from avx2 only in its elimination; both entries share one exact update.
    static const Kernels avx2_one_block{detail::elimination(Lanes::avx2_one_block), avx2_lane_update};
    // Compiled-in AVX2 code is listed only if this check passes, so callers can run every entry.
    if (detail::runs(Lanes::avx2)) {
      out.emplace_back("AVX2 lanes", &avx2);
      out.emplace_back("AVX2 lanes, one block", &avx2_one_block);
    }
#endif
    return out;
  }();
  return all;
}

}  // namespace solver::tests
