// SPDX-License-Identifier: MIT
// VELM4: the dialogue of VELM3 for 0 to 3 constant vectors at once. For 1 to
// 3 vectors it prints the system and the solution for every vector; for 0 it
// prints the inverse of the coefficient matrix.
#include <optional>

#include "programs/command_line.h"
#include "programs/output_file.h"
#include "programs/interactive/dialogue.h"

using namespace velm::dialogue;

namespace {

constexpr velm::command_line::Program COMMAND_LINE{
    .name = "velm4",
    .plot = false,
    .summary =
        "Solves a system of 2 to 8 linear equations for 0 to 3 constant vectors at\n"
        "once by Gauss-Jordan elimination in single precision, and prints the system\n"
        "and a solution for every vector; with 0 vectors it prints the inverse of the\n"
        "matrix instead. It then offers another system.\n"
        "The answers come from standard input, one per line, typed or from a file:\n"
        "  velm4 < answers.txt\n",
    .options =
        "  --accuracy     after each solution (or inverse), how far to trust it,\n"
        "                 computed exactly from the stored single-precision system:\n"
        "                 the condition number, the same from the computed inverse,\n"
        "                 the componentwise condition, the backward error, the\n"
        "                 estimated and the guaranteed bound, the true error (all\n"
        "                 relative to the computed solution), the correct digits of\n"
        "                 every component and the correctly rounded solution; for\n"
        "                 the inverse its error, residual, digits and rounded values\n",
};

// The statements that the shared steps make, then those of this program alone.
constexpr Statements STATEMENTS{
    .date = 46,
    .heading = 54,
    .more_question = 71,
    .more_reply = 72,
    .equations_question = 118,
    .equations_reply = 119,
    .equation = 128,
    .coefficient_prompt = 130,
    .coefficient_reply = 131,
    .constant_prompt = 135,
    .constant_reply = 136,
    .echo = 188,
    .singular = 401,
};
constexpr struct {
  std::uint16_t vectors_question = 123;  // " HOW MAY CONSTANT VECTORS?  "
  std::uint16_t vectors_reply = 124;     // M with "(I2)"
  std::uint16_t solution_heading = 192;  // "(/'    SOLUTION ')"
  std::uint16_t solution = 195;          // BB(i, 1 ... M)
  std::uint16_t inverse_heading = 202;   // "(/'    MATRIX INVERSE ')"
  std::uint16_t inverse = 205;           // AA(i, 1 ... N)
} OWN;

// Asks for N and, for 2 <= N <= NMAX, for M (asked again until 0 <= M <= 3);
// then reads the N equations with M constants each into A and B.
void INPUT(float* A, float* B, std::int32_t& N, std::int32_t& M) {
  records::Routine self{"INPUT"};
  ask_equations(STATEMENTS, N);
  if (N < 2) return;
  do {
    write_record(OWN.vectors_question, "(' HOW MAY CONSTANT VECTORS?  ')");
    read_integer(OWN.vectors_reply, M);
  } while (M < 0 || M > 3);
  for (std::int32_t i = 1; i <= N; ++i) enter_equation(STATEMENTS, A, B, i, N, M);
}

// For M >= 1 prints the system as typed and the solutions BB, one record per
// solution component; for M = 0 prints the inverse AA instead.
void OUTPUT(float* A, float* B, float* BB, float* AA, std::int32_t& N, std::int32_t& M) {
  records::Routine self{"OUTPUT"};
  if (M == 0) {
    write_record(OWN.inverse_heading, "(/'    MATRIX INVERSE ')");
    for (std::int32_t i = 1; i <= N; ++i) write_values(OWN.inverse, &AA[at(i, 1)], N, ROWS);
    return;
  }
  for (std::int32_t i = 1; i <= N; ++i) echo_equation(STATEMENTS, A, B, i, N, M);
  write_record(OWN.solution_heading, "(/'    SOLUTION ')");
  for (std::int32_t i = 1; i <= N; ++i) write_values(OWN.solution, &BB[at(i, 1)], M, ROWS);
}

}  // namespace

int main(int argc, char** argv) {
  records::Routine self{"VELM4"};
  // The break handler first: writing --help can block as much as any record.
  records::start_records();
  const velm::command_line::Options options = velm::command_line::take_options(COMMAND_LINE, argc, argv);
  std::optional<velm::OutputFile> json_file;
  if (options.json) json_file.emplace(COMMAND_LINE, "JSON", *options.json);
  static float A[ROWS * ROWS], B[ROWS * 3], AA[ROWS * ROWS], BB[ROWS * 3];
  static std::int32_t IW[ROWS * 3], N, M;
  static char DATE[10], ANS[1];
  Report REPORT{.program = COMMAND_LINE.name,
                .print = options.accuracy,
                .json = {},
                .solution = OWN.solution,
                .inverse = OWN.inverse,
                .record_per_unknown = true};
  if (options.json) REPORT.json.emplace();
  start_run(self, STATEMENTS, DATE);
  const System system{.A = A, .B = B, .AA = AA, .BB = BB, .IW = IW, .N = N, .M = M, .LEADING = NMAX, .ANS = ANS};
  evaluate<STATEMENTS.singular>(
      self, STATEMENTS, system, [&] { self.call(site::INPUT, INPUT, A, B, N, M); },
      [&] { self.call(site::OUTPUT, OUTPUT, A, B, BB, AA, N, M); },
      [&] {
        if (options.accuracy || options.json) self.call(site::ACCURACY, ACCURACY, A, B, AA, BB, N, M, REPORT);
      });
  if (json_file) {
    json_file->append(*REPORT.json);
    json_file->finish();
  }
  records::stop_with_text("END VELM4 PROGRAM");
}
