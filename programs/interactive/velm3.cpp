// SPDX-License-Identifier: MIT
// VELM3: asks for a system of 2 to 8 linear equations with one constant
// vector, solves it by Gauss-Jordan elimination, prints the system and the
// solution, and offers to evaluate another one.
#include <optional>

#include "programs/command_line.h"
#include "programs/output_file.h"
#include "programs/interactive/dialogue.h"

using namespace velm::dialogue;

namespace {

constexpr velm::command_line::Program COMMAND_LINE{
    .name = "velm3",
    .plot = false,
    .summary =
        "Solves a system of 2 to 8 linear equations by Gauss-Jordan elimination in\n"
        "single precision: asks for the number of equations, then for every coefficient\n"
        "and constant, prints the system and its solution, and offers another system.\n"
        "The answers come from standard input, one per line, typed or from a file:\n"
        "  velm3 < answers.txt\n",
    .options =
        "  --accuracy     after each solution, how far to trust it, computed exactly\n"
        "                 from the stored single-precision system: the condition\n"
        "                 number, the same from the computed inverse, the\n"
        "                 componentwise condition, the backward error, the estimated\n"
        "                 and the guaranteed bound, the true error (all relative to\n"
        "                 the computed solution), the correct digits of every\n"
        "                 component and the correctly rounded solution\n",
};

// The statements that the shared steps make, then those of this program alone.
constexpr Statements STATEMENTS{
    .date = 45,
    .heading = 53,
    .more_question = 67,
    .more_reply = 68,
    .equations_question = 113,
    .equations_reply = 114,
    .equation = 119,
    .coefficient_prompt = 121,
    .coefficient_reply = 122,
    .constant_prompt = 124,
    .constant_reply = 125,
    .echo = 170,
    .singular = 365,
};
constexpr struct {
  std::uint16_t solution_heading = 173;  // "    SOLUTION", list-directed
  std::uint16_t solution = 175;          // BB(1 ... N)
} OWN;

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
  records::begin_write({OWN.solution_heading, IOUT, std::nullopt});
  records::transfer_text("    SOLUTION");
  records::end_statement();
  write_values(OWN.solution, BB, N, 1);
}

}  // namespace

int main(int argc, char** argv) {
  records::Routine self{"VELM3"};
  // The break handler first: writing --help can block as much as any record.
  records::start_records();
  const velm::command_line::Options options = velm::command_line::take_options(COMMAND_LINE, argc, argv);
  std::optional<velm::OutputFile> json_file;
  if (options.json) json_file.emplace(COMMAND_LINE, "JSON", *options.json);
  static float A[ROWS * ROWS], B[ROWS], AA[ROWS * ROWS], BB[ROWS];
  static std::int32_t IW[ROWS * 3], N;
  static char DATE[10], ANS[1];
  Report REPORT{.program = COMMAND_LINE.name,
                .print = options.accuracy,
                .json = {},
                .solution = OWN.solution,
                .inverse = 0,
                .record_per_unknown = false};
  if (options.json) REPORT.json.emplace();
  start_run(self, STATEMENTS, DATE);
  const System system{.A = A, .B = B, .AA = AA, .BB = BB, .IW = IW, .N = N, .M = ONE, .LEADING = NDIM, .ANS = ANS};
  evaluate<STATEMENTS.singular>(
      self, STATEMENTS, system, [&] { self.call(site::INPUT, INPUT, A, B, N); },
      [&] { self.call(site::OUTPUT, OUTPUT, A, B, BB, N); },
      [&] {
        if (options.accuracy || options.json) self.call(site::ACCURACY, ACCURACY, A, B, AA, BB, N, ONE, REPORT);
      });
  if (json_file) {
    json_file->append(*REPORT.json);
    json_file->finish();
  }
  records::stop_with_text("END VELM3 PROGRAM");
}
