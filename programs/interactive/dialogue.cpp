// SPDX-License-Identifier: MIT
#include "programs/interactive/dialogue.h"

#include <span>

#include "datestamp/datestamp.h"

namespace velm::dialogue {

std::int32_t IOUT;
std::int32_t NMAX;
std::int32_t NDIM;
solver::Logical SING;

namespace {

// At most six values fit a record, so by Fortran's format rules longer lists continue on a new
// one: eight values print as six and then two.
constexpr std::string_view values_format = "(1P6E12.4)";

// One read statement with "(F10.0)" into VALUE.
void read_real(std::uint16_t statement, float& VALUE) {
  records::begin_read({statement, records::default_unit, "(F10.0)"});
  records::transfer_real(VALUE);
  records::end_statement();
}

// One write statement on IOUT with FORMAT and the single integer item VALUE.
void write_integer(std::uint16_t statement, std::string_view format, std::int32_t VALUE) {
  records::begin_write({statement, IOUT, format});
  records::transfer_integer(VALUE);
  records::end_statement();
}

// The stride picks the direction through a column-by-column array: 1 runs down a column, ROWS runs
// along a row.
void transfer_values(float* FIRST, std::int32_t COUNT, std::int32_t STRIDE) {
  for (std::int32_t k = 0; k < COUNT; ++k) records::transfer_real(FIRST[k * STRIDE]);
}

}  // namespace

void write_record(std::uint16_t statement, std::string_view format) {
  records::begin_write({statement, IOUT, format});
  records::end_statement();
}

void read_integer(std::uint16_t statement, std::int32_t& VALUE) {
  records::begin_read({statement, records::default_unit, "(I2)"});
  records::transfer_integer(VALUE);
  records::end_statement();
}

void write_values(std::uint16_t statement, float* FIRST, const std::int32_t& COUNT, std::int32_t STRIDE) {
  records::begin_write({statement, IOUT, values_format});
  transfer_values(FIRST, COUNT, STRIDE);
  records::end_statement();
}

// Only the upper limit is enforced here. With NMAX at 8, a reply of 9 repeats the question, while
// 1, 0 or a negative number is returned, and the callers take N below 2 as the end of the run.
void ask_equations(const Statements& numbers, std::int32_t& N) {
  do {
    write_record(numbers.equations_question, "(' HOW MANY EQUATIONS?  ')");
    read_integer(numbers.equations_reply, N);
  } while (N > NMAX);
}

void enter_equation(const Statements& numbers, float* A, float* B, std::int32_t I, const std::int32_t& N,
                    const std::int32_t& M) {
  write_integer(numbers.equation, "('  EQUATION ',I3/)", I);
  for (std::int32_t J = 1; J <= N; ++J) {
    write_integer(numbers.coefficient_prompt, "('+',I4,': ')", J);
    read_real(numbers.coefficient_reply, A[at(I, J)]);
  }
  // With M = 0, as VELM4 allows, this loop asks for nothing and B keeps its old contents.
  for (std::int32_t K = 1; K <= M; ++K) {
    write_record(numbers.constant_prompt, "('+  C: ')");
    read_real(numbers.constant_reply, B[at(I, K)]);
  }
}

void echo_equation(const Statements& numbers, float* A, float* B, std::int32_t I, const std::int32_t& N,
                   const std::int32_t& M) {
  // Both transfers share one statement, so the constants follow the coefficients without a break:
  // for N = 3 and M = 1 the record holds four values.
  records::begin_write({numbers.echo, IOUT, values_format});
  transfer_values(&A[at(I, 1)], N, ROWS);
  transfer_values(&B[at(I, 1)], M, ROWS);
  records::end_statement();
}

void start_run(records::Routine& self, const Statements& numbers, char* DATE) {
  // These come before any other step because write_record needs IOUT and ask_equations needs NMAX.
  // VELM3 passes NDIM and VELM4 passes NMAX to GAUSSJ as the leading dimension, so both must equal
  // ROWS.
  IOUT = 6;
  NMAX = 8;
  NDIM = 8;
  self.call(site::GETDATE, GETDATE, DATE);
  records::begin_write({numbers.date, records::default_unit, std::nullopt});
  records::transfer_text(std::span<char>(DATE, 10));
  records::end_statement();
  write_record(numbers.heading, "('1 SIMULTANEOUS SOLUTION BY GAUSS-JORDAN ELIMINATION')");
}

// The solver is given AA and BB, which leaves A and B as typed for the echo and for ACCURACY.
// Elements beyond N and M are not copied and may be left from an earlier system.
void copy_system(const System& s) {
  for (std::int32_t i = 1; i <= s.N; ++i) {
    for (std::int32_t j = 1; j <= s.N; ++j) s.AA[at(i, j)] = s.A[at(i, j)];
    for (std::int32_t k = 1; k <= s.M; ++k) s.BB[at(i, k)] = s.B[at(i, k)];
  }
}

bool evaluate_more(const Statements& numbers, char* ANS) {
  write_record(numbers.more_question, "('  EVALUATE MORE?  <ENTER Y OR N >   ')");
  records::begin_read({numbers.more_reply, records::default_unit, "(A1)"});
  records::transfer_text(std::span<char>(ANS, 1));
  records::end_statement();
  // Only the first character counts: "yes" goes on, while a reply with a leading blank ends the
  // loop.
  return ANS[0] == 'y' || ANS[0] == 'Y';
}

}  // namespace velm::dialogue
