// SPDX-License-Identifier: MIT
// ASSESS and ACCURACY of VELM5: with --accuracy, a table of how good the
// solution of every order is, after the classic output; with --plot, the
// same figures for the picture.
#include "accuracy/assess.h"
#include "accuracy/hilbert.h"
#include "programs/velm5/configuration.h"
#include "records/records.h"

void ASSESS(float* A, float* B, float* AA, float* BB, std::int32_t& N, solver::Logical& SING,
            accuracy::OrderFigures& FIGURES) {
  using Kind = accuracy::Assessment::Kind;
  const accuracy::Assessment a = accuracy::assess({N, 1, NMAX_ROWS, A, B, AA, BB}, SING != 0);
  FIGURES = {.order = N, .hilbert_condition = accuracy::hilbert_condition_rounded(N)};
  if (a.kind != Kind::figures) return;
  FIGURES.figures = true;
  FIGURES.condition = a.condition;
  FIGURES.backward_error = a.backward_error[0];
  FIGURES.error_bound = a.error_bound[0];
  FIGURES.error = a.error[0];
  FIGURES.from_ones = accuracy::distance_from_ones(BB, N);
}

// The heading stands in two records, each title right-aligned over its
// column: one line would run the twelve-column titles into each other.
void ACCURACY(accuracy::OrderFigures* FIGURES) {
  records::Routine self{"ACCURACY"};
  records::begin_write({BUILD.table_heading, settings.IOUT,
                        "('0       CONDITION     COND OF    BACKWARD       ERROR                   ERROR'/"
                        "'    N      NUMBER        H(N)       ERROR       BOUND       ERROR   FROM ONES')"});
  records::end_statement();
  for (std::int32_t N = 2; N <= settings.NMAX; ++N) {
    accuracy::OrderFigures& f = FIGURES[N];
    if (!f.figures) {
      // Singular or not finite (no order of either build is): N and the
      // condition number of H(N) alone, in its own column.
      records::begin_write({BUILD.table_gap, settings.IOUT, "(' ',I4,'            ',1PE12.4)"});
      records::transfer_integer(N);
      records::transfer_real(f.hilbert_condition);
      records::end_statement();
      continue;
    }
    records::begin_write({BUILD.table_row, settings.IOUT, "(' ',I4,1P6E12.4)"});
    records::transfer_integer(N);
    records::transfer_real(f.condition);
    records::transfer_real(f.hilbert_condition);
    records::transfer_real(f.backward_error);
    records::transfer_real(f.error_bound);
    records::transfer_real(f.error);
    records::transfer_real(f.from_ones);
    records::end_statement();
  }
}
