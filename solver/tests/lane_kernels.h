// SPDX-License-Identifier: MIT
// The vector lanes this CPU runs, by name, for the tests that hold each of
// them against the reference.
#pragma once

#include <utility>
#include <vector>

#include "solver/elimination.h"

namespace solver::tests {

inline std::vector<std::pair<const char*, const detail::Kernels*>> lane_kernels() {
  using detail::Lanes;
  std::vector<std::pair<const char*, const detail::Kernels*>> all;
  if (const detail::Kernels* k = detail::kernels(Lanes::baseline)) all.emplace_back("baseline lanes", k);
  if (const detail::Kernels* k = detail::kernels(Lanes::avx2)) all.emplace_back("AVX2 lanes", k);
  if (const detail::Kernels* k = detail::kernels(Lanes::avx2_one_block)) all.emplace_back("AVX2 lanes, one block", k);
  return all;
}

}  // namespace solver::tests
