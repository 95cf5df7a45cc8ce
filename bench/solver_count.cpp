// SPDX-License-Identifier: MIT
// Not a Google Benchmark: COUNT solves of bench_solver's random system of
// order N by the exact or the plain-float elimination, for an instruction
// count that does not move with the machine's load:
//   valgrind --tool=callgrind build-default/bench/solver_count 32 exact 1000
// (subtract the same run with COUNT 0 for the start-up).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench/plain_float.h"
#include "bench/random_system.h"
#include "solver/elimination.h"

int main(int argc, char** argv) {
  if (argc != 4 || (std::strcmp(argv[2], "exact") != 0 && std::strcmp(argv[2], "plain") != 0)) {
    std::fprintf(stderr, "usage: solver_count N exact|plain COUNT\n");
    return 2;
  }
  const std::int32_t n = std::atoi(argv[1]);
  const long count = std::atol(argv[3]);
  if (n < 1 || n > 64 || count < 0) {
    std::fprintf(stderr, "solver_count: N from 1 to 64, COUNT from 0\n");
    return 2;
  }
  const bench::System system(n);
  alignas(64) static float work_a[64 * 64];
  alignas(64) static float work_b[64];
  static std::int32_t iw[64 * 3];
  const auto lanes = solver::detail::lanes_for(n);
  const auto eliminate =
      std::strcmp(argv[2], "exact") == 0 ? solver::detail::elimination(lanes) : bench::plain_float_elimination(lanes);
  bool regular = true;
  for (long k = 0; k < count; ++k) {
    std::copy(system.a.begin(), system.a.end(), work_a);
    std::copy(system.b.begin(), system.b.end(), work_b);
    regular &= eliminate(work_a, work_b, iw, n, n, 1);
  }
  std::printf("%s %a\n", regular ? "regular" : "singular", double(work_b[0]));
  return 0;
}
