// SPDX-License-Identifier: MIT
// ASSESS and ACCURACY of VELM5: with --accuracy, two tables of how good the
// solution of every order is, after the classic output; with --plot, the
// same figures for the picture; with --json, a line of them per order.
#include <algorithm>
#include <string>
#include <vector>

#include "accuracy/assess.h"
#include "accuracy/hilbert.h"
#include "accuracy/json_lines.h"
#include "accuracy/rounding.h"
#include "programs/velm5/configuration.h"
#include "records/records.h"

void ASSESS(float* A, float* B, float* AA, float* BB, std::int32_t& N, solver::Logical& SING,
            accuracy::OrderFigures& FIGURES, std::optional<std::string>& JSON) {
  using Kind = accuracy::Assessment::Kind;
  const accuracy::StoredSystem system{N, 1, NMAX_ROWS, A, B, AA, BB};
  const accuracy::Assessment a = accuracy::assess(system, SING != 0);
  FIGURES = {.order = N, .hilbert_condition = accuracy::hilbert_condition_rounded(N)};
  if (a.kind == Kind::figures) {
    FIGURES.figures = true;
    FIGURES.condition = a.condition;
    FIGURES.from_inverse = a.from_inverse;
    FIGURES.componentwise = a.componentwise[0];
    FIGURES.backward_error = a.backward_error[0];
    FIGURES.estimated_bound = a.estimated_bound[0];
    FIGURES.guaranteed_bound = a.guaranteed_bound[0];
    FIGURES.error = a.error[0];
    FIGURES.from_ones = accuracy::distance_from_ones(BB, N);
    FIGURES.least_digits = *std::min_element(a.correct_digits.begin(), a.correct_digits.end());
  }
  if (JSON)
    accuracy::append_json_lines(*JSON, {BUILD.program, N - 1, {{FIGURES.hilbert_condition, FIGURES.from_ones}}}, system,
                                a);
}

namespace {

// One row of a table: N, then every figure under E`width`.4 with the scale
// factor 1, or blanks where there is none, then `tail` under its own
// descriptors: the format is made to fit the row.
struct TableRow {
  std::int32_t N;
  std::vector<accuracy::Figure> figures;
  int width;
  std::vector<std::int32_t> tail;
  std::string_view tail_format;
  void write(std::uint16_t statement) {
    std::string format = "(' ',I4,1P";
    const std::string width_text = std::to_string(width);
    for (const accuracy::Figure& f : figures) format += f ? ",E" + width_text + ".4" : ",A" + width_text;
    format += tail_format;
    format += ')';
    const std::string blank(std::size_t(width), ' ');
    records::begin_write({statement, settings.IOUT, format});
    records::transfer_integer(N);
    for (const accuracy::Figure& f : figures) {
      if (!f) {
        records::transfer_text(blank);
        continue;
      }
      double value = *f;
      records::transfer_real(value);
    }
    for (std::int32_t& v : tail) records::transfer_integer(v);
    records::end_statement();
  }
};

// The row of an order in the conditioning table; N and the condition
// number of H(N) alone for an order without figures.
TableRow conditioning_row(std::int32_t N, const accuracy::OrderFigures& f) {
  if (!f.figures) return {N, {std::nullopt, f.hilbert_condition}, 14, {}, ""};
  return {N, {f.condition, f.hilbert_condition, f.from_inverse, f.componentwise}, 14, {}, ""};
}

// The row of an order in the errors table, N alone without figures. The
// guaranteed bound as printed is a bound too: rounded upward to the five
// digits that E13.4 shows under the scale factor 1.
TableRow errors_row(std::int32_t N, const accuracy::OrderFigures& f) {
  if (!f.figures) return {N, {}, 13, {}, ""};
  const accuracy::Figure guaranteed =
      f.guaranteed_bound ? accuracy::Figure(accuracy::upward_in_digits(*f.guaranteed_bound, 5)) : std::nullopt;
  return {N, {f.backward_error, f.estimated_bound, guaranteed, f.error, f.from_ones}, 13, {f.least_digits}, ",I8"};
}

// One table: the heading statement, then a row per order, written with
// `row` or, for an order without figures, with `gap`.
void write_table(accuracy::OrderFigures* FIGURES, std::uint16_t heading, std::string_view format, std::uint16_t row,
                 std::uint16_t gap, TableRow (*make)(std::int32_t, const accuracy::OrderFigures&)) {
  records::begin_write({heading, settings.IOUT, format});
  records::end_statement();
  for (std::int32_t N = 2; N <= settings.NMAX; ++N) make(N, FIGURES[N]).write(FIGURES[N].figures ? row : gap);
}

}  // namespace

// Two tables, conditioning and errors, each within 80 columns. Their
// headings stand in three records, each title right-aligned over its
// column. No order of either build lacks figures (singular or not finite).
void ACCURACY(accuracy::OrderFigures* FIGURES) {
  records::Routine self{"ACCURACY"};
  write_table(FIGURES, BUILD.conditioning_heading,
              "('0         CONDITION  CONDITION OF      FROM THE COMPONENTWISE'/"
              "'             NUMBER          H(N)      COMPUTED     CONDITION'/"
              "'    N                                   INVERSE')",
              BUILD.conditioning_row, BUILD.conditioning_gap, conditioning_row);
  write_table(FIGURES, BUILD.errors_heading,
              "('0         BACKWARD    ESTIMATED   GUARANTEED                     ERROR   LEAST'/"
              "'             ERROR        BOUND        BOUND        ERROR    FROM ONES CORRECT'/"
              "'    N                                                                   DIGITS')",
              BUILD.errors_row, BUILD.errors_gap, errors_row);
}
