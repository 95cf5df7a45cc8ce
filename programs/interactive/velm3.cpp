// VELM3: asks for a system of 2 to 8 linear equations with one constant
// vector, solves it by Gauss-Jordan elimination, prints the system and the
// solution, and offers to evaluate another one.
#include "programs/interactive/dialogue.h"

using namespace velm::dialogue;

namespace {

// The statements that the shared steps make, in the order of Statements: the
// main routine's date, heading, question and reply; INPUT's question and reply
// for N, equation heading, prompt and reply for a coefficient and for a
// constant; OUTPUT's echo of an equation; GAUSSJ's singular record.
constexpr Statements STATEMENTS{45, 53, 67, 68, 113, 114, 119, 121, 122, 124, 125, 170, 365};

// The number of constant vectors.
const std::int32_t ONE = 1;

// Asks for N; for 2 <= N <= NMAX reads the N equations into A and B.
void INPUT(float* A, float* B, std::int32_t& N) {
  records::Routine self{"INPUT"};
  ask_equations(STATEMENTS, N);
  if (N < 2) return;
  for (std::int32_t i = 1; i <= N; ++i) enter_equation(STATEMENTS, A, B, i, N, ONE);
}

// Prints the system as typed and the solution BB.
void OUTPUT(float* A, float* B, float* BB, std::int32_t& N) {
  records::Routine self{"OUTPUT"};
  for (std::int32_t i = 1; i <= N; ++i) echo_equation(STATEMENTS, A, B, i, N, ONE);
  records::begin_write({173, IOUT, std::nullopt});
  records::transfer_text("    SOLUTION");
  records::end_statement();
  write_values(175, BB, N, 1);
}

}  // namespace

int main() {
  records::Routine self{"VELM3"};
  records::start_records();
  static float A[ROWS * ROWS], B[ROWS], AA[ROWS * ROWS], BB[ROWS];
  static std::int32_t IW[ROWS * 3], N;
  static char DATE[10], ANS[1];
  start_run(self, STATEMENTS, DATE);
  evaluate<STATEMENTS.singular>(self, STATEMENTS, {A, B, AA, BB, IW, N, ONE, NDIM, ANS},
           [&] { self.call(site::INPUT, INPUT, A, B, N); },
           [&] { self.call(site::OUTPUT, OUTPUT, A, B, BB, N); });
  records::stop_with_text("END VELM3 PROGRAM");
}
