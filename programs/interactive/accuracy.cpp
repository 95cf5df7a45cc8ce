// SPDX-License-Identifier: MIT
// ACCURACY: with --accuracy, after each evaluation of VELM3 and VELM4, how
// good the solution (or the inverse) is, from the exact figures of
// accuracy/assess.h; with --json, the same figures as a line each. Its
// records are statements of its own, the same in both programs, written on
// IOUT like every other, but for the correctly rounded values, which go
// through the program's own solution (inverse) statement.
#include <array>
#include <string>
#include <vector>

#include "accuracy/assess.h"
#include "accuracy/json_lines.h"
#include "accuracy/rounding.h"
#include "programs/interactive/dialogue.h"

namespace velm::dialogue {
namespace {

using accuracy::Figure;

// The statements of ACCURACY.
constexpr struct {
  std::uint16_t heading = 900;           // "0    ACCURACY"
  std::uint16_t figure = 901;            // a label and one value (or NONE) per constant vector
  std::uint16_t ill_conditioned = 902;   // the warning when componentwise condition x u >= 1
  std::uint16_t exactly_singular = 903;  // and its rank
  std::uint16_t lost_singular = 904;     // singular in single precision only
  std::uint16_t not_finite = 905;        // an infinity or a NaN instead of figures
  std::uint16_t digits = 906;            // correct digits, a line of the solution's layout
  std::uint16_t digits_heading = 907;    // "     CORRECT DIGITS"
  std::uint16_t rounded_heading = 908;   // "     CORRECTLY ROUNDED SOLUTION" (INVERSE)
} STATEMENTS;

// A label of the figure records: 27 characters, blank-filled on the right.
struct Label {
  std::array<char, 27> text{};
  consteval Label(std::string_view s) {
    text.fill(' ');
    for (std::size_t k = 0; k < s.size(); ++k) text[k] = s[k];
  }
};

constexpr Label CONDITION{"CONDITION NUMBER"};
constexpr Label FROM_INVERSE{"FROM THE COMPUTED INVERSE"};
constexpr Label COMPONENTWISE{"COMPONENTWISE CONDITION"};
constexpr Label BACKWARD{"BACKWARD ERROR"};
constexpr Label ESTIMATED{"ESTIMATED BOUND"};
constexpr Label GUARANTEED{"GUARANTEED BOUND"};
constexpr Label ERROR{"ERROR"};
constexpr Label RESIDUAL{"RESIDUAL"};

// What a figure that does not exist shows in its twelve columns.
constexpr std::string_view NONE = "        NONE";

// One figure record: the label and COUNT values, each under E12.4 with the
// scale factor 1, or NONE under A12 where there is none.
void write_figure(const Label& label, const Figure* VALUES, std::int32_t COUNT) {
  std::string format = "('     ',A27,1P";
  for (std::int32_t k = 0; k < COUNT; ++k) format += VALUES[k] ? ",E12.4" : ",A12";
  format += ')';
  records::begin_write({STATEMENTS.figure, IOUT, format});
  records::transfer_text(std::string_view(label.text.data(), label.text.size()));
  for (std::int32_t k = 0; k < COUNT; ++k) {
    if (!VALUES[k]) {
      records::transfer_text(NONE);
      continue;
    }
    double value = *VALUES[k];
    records::transfer_real(value);
  }
  records::end_statement();
}

void write_figure(const Label& label, Figure VALUE) { write_figure(label, &VALUE, 1); }

void write_figure(const Label& label, const double* VALUES, std::int32_t COUNT) {
  std::array<Figure, accuracy::max_vectors> figures{};
  for (std::int32_t k = 0; k < COUNT; ++k) figures[std::size_t(k)] = VALUES[k];
  write_figure(label, figures.data(), COUNT);
}

// One record of correct digits: COUNT values, FIRST[0], FIRST[STRIDE], ...
void write_digits(const std::int32_t* FIRST, std::int32_t COUNT, std::int32_t STRIDE) {
  records::begin_write({STATEMENTS.digits, IOUT, "(' ',6I3)"});
  for (std::int32_t k = 0; k < COUNT; ++k) {
    std::int32_t value = FIRST[k * STRIDE];
    records::transfer_integer(value);
  }
  records::end_statement();
}

// The correct digits and the correctly rounded values in the layout of the
// program's answer: VELM3 one statement for the solution, VELM4 one per
// unknown (per row of the inverse). Both arrays are column by column with
// N rows and COLUMNS columns.
void write_values_as_answered(const accuracy::Assessment& a, std::int32_t N, std::int32_t COLUMNS, const Report& REPORT,
                              bool INVERSE) {
  write_record(STATEMENTS.digits_heading, "('     CORRECT DIGITS')");
  const bool by_row = REPORT.record_per_unknown;
  if (by_row)
    for (std::int32_t i = 0; i < N; ++i) write_digits(&a.correct_digits[std::size_t(i)], COLUMNS, N);
  else write_digits(a.correct_digits.data(), N, 1);
  write_record(STATEMENTS.rounded_heading,
               INVERSE ? "('     CORRECTLY ROUNDED INVERSE')" : "('     CORRECTLY ROUNDED SOLUTION')");
  std::vector<float> values = a.correctly_rounded;
  const std::uint16_t statement = INVERSE ? REPORT.inverse : REPORT.solution;
  if (by_row)
    for (std::int32_t i = 0; i < N; ++i) write_values(statement, &values[std::size_t(i)], COLUMNS, N);
  else write_values(statement, values.data(), N, 1);
}

void write_report(const accuracy::Assessment& a, std::int32_t N, const std::int32_t& M, const Report& REPORT) {
  using Kind = accuracy::Assessment::Kind;
  write_record(STATEMENTS.heading, "('0    ACCURACY')");
  switch (a.kind) {
    case Kind::not_finite:
      write_record(STATEMENTS.not_finite, "('     THE SYSTEM HOLDS A VALUE THAT IS NOT FINITE')");
      return;
    case Kind::exactly_singular: {
      std::int32_t RANK = a.rank;
      records::begin_write(
          {STATEMENTS.exactly_singular, IOUT, "('     THE STORED MATRIX IS EXACTLY SINGULAR, RANK',I3)"});
      records::transfer_integer(RANK);
      records::end_statement();
      return;
    }
    case Kind::singular_in_single:
      write_record(STATEMENTS.lost_singular, "('     THE STORED MATRIX IS NOT SINGULAR; SINGLE PRECISION LOST IT')");
      write_figure(CONDITION, a.condition);
      write_figure(COMPONENTWISE, a.componentwise.data(), M == 0 ? 1 : M);
      break;
    case Kind::figures:
      write_figure(CONDITION, a.condition);
      write_figure(FROM_INVERSE, a.from_inverse);
      if (M == 0) {
        write_figure(COMPONENTWISE, a.componentwise[0]);
        write_figure(ERROR, a.error[0]);
        write_figure(RESIDUAL, a.residual);
        write_values_as_answered(a, N, N, REPORT, true);
        break;
      }
      write_figure(COMPONENTWISE, a.componentwise.data(), M);
      write_figure(BACKWARD, a.backward_error.data(), M);
      write_figure(ESTIMATED, a.estimated_bound.data(), M);
      {
        // Rounded upward to the five digits that E12.4 shows under the
        // scale factor 1, so that the bound as printed still holds.
        std::array<Figure, accuracy::max_vectors> printed{};
        for (std::size_t k = 0; k < std::size_t(M); ++k)
          if (a.guaranteed_bound[k]) printed[k] = accuracy::upward_in_digits(*a.guaranteed_bound[k], 5);
        write_figure(GUARANTEED, printed.data(), M);
      }
      write_figure(ERROR, a.error.data(), M);
      write_values_as_answered(a, N, M, REPORT, false);
      break;
  }
  if (a.ill_conditioned)
    write_record(STATEMENTS.ill_conditioned, "(' WARNING -- MATRIX IS ILL-CONDITIONED IN SINGLE PRECISION')");
}

}  // namespace

void ACCURACY(float* A, float* B, float* AA, float* BB, std::int32_t& N, const std::int32_t& M, Report& REPORT) {
  records::Routine self{"ACCURACY"};
  const accuracy::StoredSystem system{N, M, ROWS, A, B, AA, BB};
  const accuracy::Assessment a = accuracy::assess(system, SING != 0);
  REPORT.systems = REPORT.systems + 1;
  if (REPORT.json) accuracy::append_json_lines(*REPORT.json, {REPORT.program, REPORT.systems, std::nullopt}, system, a);
  if (REPORT.print) write_report(a, N, M, REPORT);
}

}  // namespace velm::dialogue
