// VELM4: the dialogue of VELM3 for 0 to 3 constant vectors at once. For 1 to
// 3 vectors it prints the system and the solution for every vector; for 0 it
// prints the inverse of the coefficient matrix.
#include "programs/interactive/dialogue.h"

using namespace velm::dialogue;

namespace {

// The statements that the shared steps make, in the order of Statements: the
// main routine's date, heading, question and reply; INPUT's question and reply
// for N, equation heading, prompt and reply for a coefficient and for a
// constant; OUTPUT's echo of an equation; GAUSSJ's singular record.
constexpr Statements STATEMENTS{46, 54, 71, 72, 118, 119, 128, 130, 131, 135, 136, 188, 401};

// Asks for N and, for 2 <= N <= NMAX, for M (asked again until 0 <= M <= 3);
// then reads the N equations with M constants each into A and B.
void INPUT(float* A, float* B, std::int32_t& N, std::int32_t& M) {
  records::Routine self{"INPUT"};
  ask_equations(STATEMENTS, N);
  if (N < 2) return;
  do {
    write_record(123, "(' HOW MAY CONSTANT VECTORS?  ')");
    read_integer(124, M);
  } while (M < 0 || M > 3);
  for (std::int32_t i = 1; i <= N; ++i) enter_equation(STATEMENTS, A, B, i, N, M);
}

// For M >= 1 prints the system as typed and the solutions BB, one record per
// solution component; for M = 0 prints the inverse AA instead.
void OUTPUT(float* A, float* B, float* BB, float* AA, std::int32_t& N, std::int32_t& M) {
  records::Routine self{"OUTPUT"};
  if (M == 0) {
    write_record(202, "(/'    MATRIX INVERSE ')");
    for (std::int32_t i = 1; i <= N; ++i) write_values(205, &AA[at(i, 1)], N, ROWS);
    return;
  }
  for (std::int32_t i = 1; i <= N; ++i) echo_equation(STATEMENTS, A, B, i, N, M);
  write_record(192, "(/'    SOLUTION ')");
  for (std::int32_t i = 1; i <= N; ++i) write_values(195, &BB[at(i, 1)], M, ROWS);
}

}  // namespace

int main() {
  records::Routine self{"VELM4"};
  records::start_records();
  static float A[ROWS * ROWS], B[ROWS * 3], AA[ROWS * ROWS], BB[ROWS * 3];
  static std::int32_t IW[ROWS * 3], N, M;
  static char DATE[10], ANS[1];
  start_run(self, STATEMENTS, DATE);
  evaluate<STATEMENTS.singular>(self, STATEMENTS, {A, B, AA, BB, IW, N, M, NMAX, ANS},
           [&] { self.call(site::INPUT, INPUT, A, B, N, M); },
           [&] { self.call(site::OUTPUT, OUTPUT, A, B, BB, AA, N, M); });
  records::stop_with_text("END VELM4 PROGRAM");
}
