// SPDX-License-Identifier: MIT
// VELM5: the Hilbert systems of every order from 2 to NMAX, built with
// right-hand sides whose exact solution is all ones, solved in single
// precision and reported order by order.
#include <optional>

#include "programs/command_line.h"
#include "programs/output_file.h"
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
constexpr std::uint32_t CALL_ASSESS = 0x000E4;
constexpr std::uint32_t CALL_ACCURACY = 0x00104;
constexpr std::uint32_t CALL_PLOT = 0x0011A;

constexpr velm::command_line::Program COMMAND_LINE{
    .name = BUILD.program,
    .plot = true,
    .summary = BUILD.summary,
    .options =
        "  --accuracy     after the solutions, two tables of how good each one is,\n"
        "                 computed exactly: the condition numbers of the stored matrix,\n"
        "                 of the exact Hilbert matrix, from the computed inverse and\n"
        "                 componentwise; the backward error, the estimated and the\n"
        "                 guaranteed bound, the error against the exact solution and\n"
        "                 against all ones, both relative to the computed solution,\n"
        "                 and the least number of correct digits\n"
        "  --plot FILE    also draw those figures against the order into FILE, an SVG\n"
        "                 picture (--plot=FILE alike); with or without --accuracy\n",
};

// The main routine's variables: static, zero at start.
std::int32_t N;
float A[NMAX_ROWS * NMAX_ROWS];
float B[NMAX_ROWS];
float AA[NMAX_ROWS * NMAX_ROWS];
float BB[NMAX_ROWS];
std::int32_t IW[NMAX_ROWS * 3];
solver::Logical SING;
char DATE[10];
accuracy::OrderFigures FIGURES[NMAX_ROWS + 1];  // --accuracy, --plot: by order
std::optional<std::string> JSON;                // --json: the lines so far

const std::int32_t ONE = 1;  // one right-hand side

}  // namespace

void VELM5(int argc, char** argv) {
  records::Routine self{"VELM5"};
  // The break handler first: --help and a FIFO given as the plot file can
  // block as much as any record.
  records::start_records();
  const velm::command_line::Options options = velm::command_line::take_options(COMMAND_LINE, argc, argv);
  const bool assessing = options.accuracy || options.plot || options.json;
  std::optional<velm::OutputFile> plot_file, json_file;
  if (options.plot) plot_file.emplace(COMMAND_LINE, "plot", *options.plot);
  if (options.json) json_file.emplace(COMMAND_LINE, "JSON", *options.json);
  if (options.json) JSON.emplace();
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
    self.call(CALL_GAUSSJ, solver::GAUSSJ<BUILD.singular_write>, AA, BB, IW, N, settings.NMAX, ONE, SING,
              settings.IOUT);
    if (SING == solver::logical_false) self.call(CALL_OUTPUT, OUTPUT, A, B, BB, N);
    if (assessing) self.call(CALL_ASSESS, ASSESS, A, B, AA, BB, N, SING, FIGURES[N], JSON);
    N = N + 1;
  } while (N <= settings.NMAX);

  records::begin_write({BUILD.closing_write, settings.IOUT, "(/)"});
  records::end_statement();
  if (options.accuracy) self.call(CALL_ACCURACY, ACCURACY, FIGURES);
  if (plot_file) self.call(CALL_PLOT, PLOT, FIGURES, *plot_file);
  if (json_file) {
    json_file->append(*JSON);
    json_file->finish();
  }
  records::stop_with_text("END VELM5 PROGRAM");
}
