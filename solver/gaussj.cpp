// SPDX-License-Identifier: MIT
// GAUSSJ: the elimination for this CPU, and the singular record.
#include "solver/gaussj.h"

#include "records/records.h"
#include "solver/elimination.h"

namespace solver {

// SWAP (gaussj.h) writes nothing and cannot fail, so it declares no Routine
// for the failure report.

void detail::gaussj(float* A, float* B, std::int32_t* IW, const std::int32_t& N, const std::int32_t& NDIM,
                    const std::int32_t& M, Logical& SING, const std::int32_t& IOUT, std::uint16_t singular_statement) {
  records::Routine self{"GAUSSJ"};
  SING = logical_false;
  if (elimination(lanes_for(N))(A, B, IW, N, NDIM, M)) return;
  records::begin_write({singular_statement, IOUT, "(' ERROR -- MATRIX IS SINGULAR')"});
  records::end_statement();
  SING = logical_true;
}

}  // namespace solver
