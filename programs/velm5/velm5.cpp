// VELM5: the Hilbert systems of every order from 2 to NMAX, built with
// right-hand sides whose exact solution is all ones, solved in single
// precision and reported order by order.
#include "programs/velm5/configuration.h"
#include "datestamp/datestamp.h"
#include "records/records.h"
#include "solver/gaussj.h"

SETTINGS settings;

namespace {

// Call sites of the main routine, as the failure report quotes them.
constexpr std::uint32_t CALL_GETDATE = 0x00012;
constexpr std::uint32_t CALL_INPUT = 0x0004A;
constexpr std::uint32_t CALL_GAUSSJ = 0x000B6;
constexpr std::uint32_t CALL_OUTPUT = 0x000D0;

// The main routine's variables: static, zero at start.
std::int32_t N;
float A[NMAX_ROWS * NMAX_ROWS];
float B[NMAX_ROWS];
float AA[NMAX_ROWS * NMAX_ROWS];
float BB[NMAX_ROWS];
std::int32_t IW[NMAX_ROWS * 3];
solver::Logical SING;
char DATE[10];

const std::int32_t ONE = 1;  // one right-hand side

}  // namespace

int main() {
  records::Routine self{"VELM5"};
  records::start_records();
  settings.IOUT = 6;
  settings.NMAX = BUILD.nmax;

  self.call(CALL_GETDATE, GETDATE, DATE);
  records::begin_write({BUILD.date_write, records::default_unit, std::nullopt});
  records::transfer_text(DATE);
  records::end_statement();
  records::begin_write(
      {BUILD.heading_write, settings.IOUT, "('1 SOLUTION OF HILBERT MATRICES BY',' GAUSS-JORDAN ELIMINATION')"});
  records::end_statement();

  // The Hilbert element of order 1, which INPUT never writes.
  A[0] = 1.0f;
  N = 2;
  do {
    self.call(CALL_INPUT, INPUT, A, B, N);
    for (std::int32_t i = 1; i <= N; ++i) {
      for (std::int32_t j = 1; j <= N; ++j) AA[at(i, j)] = A[at(i, j)];
      BB[i - 1] = B[i - 1];
    }
    self.call(CALL_GAUSSJ, solver::GAUSSJ<BUILD.singular_write>, AA, BB, IW, N, settings.NMAX, ONE, SING, settings.IOUT);
    if (SING == solver::logical_false) self.call(CALL_OUTPUT, OUTPUT, A, B, BB, N);
    N = N + 1;
  } while (N <= settings.NMAX);

  records::begin_write({BUILD.closing_write, settings.IOUT, "(/)"});
  records::end_statement();
  records::stop_with_text("END VELM5 PROGRAM");
}
