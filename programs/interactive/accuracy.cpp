// SPDX-License-Identifier: MIT
// ACCURACY: with --accuracy, after each evaluation of VELM3 and VELM4, how
// good the solution (or the inverse) is, from the exact figures of
// accuracy/assess.h. Its records are statements of its own, the same in
// both programs, written on IOUT like every other.
#include <array>

#include "accuracy/assess.h"
#include "programs/interactive/dialogue.h"

namespace velm::dialogue {
namespace {

// The statements of ACCURACY.
constexpr struct {
  std::uint16_t heading = 900;           // "0    ACCURACY"
  std::uint16_t figure = 901;            // a label and one value per constant vector
  std::uint16_t ill_conditioned = 902;   // the warning when condition x u >= 1
  std::uint16_t exactly_singular = 903;  // and its rank
  std::uint16_t lost_singular = 904;     // singular in single precision only
  std::uint16_t not_finite = 905;        // an infinity or a NaN instead of figures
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
constexpr Label BACKWARD{"BACKWARD ERROR"};
constexpr Label BOUND{"ERROR BOUND"};
constexpr Label ERROR{"ERROR"};
constexpr Label RESIDUAL{"RESIDUAL"};

// One figure record: the label and COUNT values.
void write_figure(const Label& label, const double* VALUES, std::int32_t COUNT) {
  records::begin_write({STATEMENTS.figure, IOUT, "('     ',A27,1P3E12.4)"});
  records::transfer_text(std::string_view(label.text.data(), label.text.size()));
  for (std::int32_t k = 0; k < COUNT; ++k) {
    double value = VALUES[k];
    records::transfer_real(value);
  }
  records::end_statement();
}

void write_figure(const Label& label, double VALUE) { write_figure(label, &VALUE, 1); }

}  // namespace

void ACCURACY(float* A, float* B, float* AA, float* BB, std::int32_t& N, const std::int32_t& M) {
  records::Routine self{"ACCURACY"};
  using Kind = accuracy::Assessment::Kind;
  const accuracy::Assessment a = accuracy::assess({N, M, ROWS, A, B, AA, BB}, SING != 0);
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
      break;
    case Kind::figures:
      write_figure(CONDITION, a.condition);
      write_figure(FROM_INVERSE, a.from_inverse);
      if (M == 0) {
        write_figure(ERROR, a.error[0]);
        write_figure(RESIDUAL, a.residual);
      } else {
        write_figure(BACKWARD, a.backward_error.data(), M);
        write_figure(BOUND, a.error_bound.data(), M);
        write_figure(ERROR, a.error.data(), M);
      }
      break;
  }
  if (a.ill_conditioned)
    write_record(STATEMENTS.ill_conditioned, "(' WARNING -- MATRIX IS ILL-CONDITIONED IN SINGLE PRECISION')");
}

}  // namespace velm::dialogue
