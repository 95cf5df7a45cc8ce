// SPDX-License-Identifier: MIT
// INPUT and OUTPUT of VELM5: the Hilbert system of one order and its report.
#include "programs/velm5/configuration.h"
#include "records/records.h"

// Turns the Hilbert system of order N - 1 into that of order N: row N and
// column N of A, then every right-hand side afresh as the single-precision
// sum of its row, added from left to right. A single float division or
// addition is correctly rounded, as an extended evaluation rounded to single
// precision would be.
void INPUT(float* A, float* B, std::int32_t& N) {
  records::Routine self{"INPUT"};
  for (std::int32_t i = 1; i <= N; ++i) {
    const float v = 1.0f / float(i + N - 1);
    A[at(N, i)] = v;
    A[at(i, N)] = v;
  }
  for (std::int32_t i = 1; i <= N; ++i) {
    B[i - 1] = 0.0f;
    for (std::int32_t j = 1; j <= N; ++j) B[i - 1] = B[i - 1] + A[at(i, j)];
  }
}

// The report of one solved order: the system itself for N <= 4, then the
// order and the solution, eight values to a record.
void OUTPUT(float* A, float* B, float* BB, std::int32_t& N) {
  records::Routine self{"OUTPUT"};
  if (N <= 4) {
    for (std::int32_t i = 1; i <= N; ++i) {
      records::begin_write({BUILD.row_write, settings.IOUT, BUILD.values});
      for (std::int32_t j = 1; j <= N; ++j) records::transfer_real(A[at(i, j)]);
      records::transfer_real(B[i - 1]);
      records::end_statement();
    }
  }
  records::begin_write({BUILD.order_write, settings.IOUT, "(/'    SOLUTION FOR',I3,' EQUATIONS')"});
  records::transfer_integer(N);
  records::end_statement();
  records::begin_write({BUILD.solution_write, settings.IOUT, BUILD.values});
  for (std::int32_t j = 1; j <= N; ++j) records::transfer_real(BB[j - 1]);
  records::end_statement();
}
