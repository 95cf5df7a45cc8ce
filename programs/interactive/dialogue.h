// SPDX-License-Identifier: MIT
// What VELM3 and VELM4 have in common: the settings block, the start of the
// run, the entry of one equation, the copies into the working arrays, the
// echo of a row and the evaluation loop.
//
// The record statements made here belong to the routine that calls these
// steps (INPUT, OUTPUT or the main routine), which the failure report names;
// so nothing here opens a routine scope of its own. Their statement numbers
// differ between the programs and come from each program's Statements table.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "programs/interactive/call_sites.h"
#include "records/records.h"
#include "solver/column_major.h"
#include "solver/gaussj.h"

namespace velm::dialogue {

// Row count of every array of both programs. Arrays are stored column by
// column: element (i, j), counted from 1, is at at(i, j).
inline constexpr std::int32_t ROWS = 8;
inline constexpr solver::ColumnMajor at{ROWS};

// The settings block of the running program (zeros at start). The main
// routine assigns IOUT, NMAX and NDIM in start_run; the solver sets SING.
extern std::int32_t IOUT;
extern std::int32_t NMAX;
extern std::int32_t NDIM;
extern solver::Logical SING;

// The statement numbers of the records that the shared steps make.
struct Statements {
  // main routine
  std::uint16_t date;           // DATE, list-directed
  std::uint16_t heading;        // "1 SIMULTANEOUS SOLUTION BY GAUSS-JORDAN ELIMINATION"
  std::uint16_t more_question;  // "  EVALUATE MORE?  <ENTER Y OR N >   "
  std::uint16_t more_reply;     // ANS with "(A1)"
  // INPUT
  std::uint16_t equations_question;  // " HOW MANY EQUATIONS?  "
  std::uint16_t equations_reply;     // N with "(I2)"
  std::uint16_t equation;            // "  EQUATION " and i, then an empty record
  std::uint16_t coefficient_prompt;  // "+", j, ": "
  std::uint16_t coefficient_reply;   // A(i, j) with "(F10.0)"
  std::uint16_t constant_prompt;     // "+  C: "
  std::uint16_t constant_reply;      // B(i, k) with "(F10.0)"
  // OUTPUT
  std::uint16_t echo;  // A(i, 1 ... N), B(i, 1 ... M) with "(1P6E12.4)"
  // GAUSSJ, called by the main routine
  std::uint16_t singular;  // " ERROR -- MATRIX IS SINGULAR"
};

// The main routine's data, by reference, for the evaluation loop.
struct System {
  float* A;
  float* B;
  float* AA;
  float* BB;
  std::int32_t* IW;
  std::int32_t& N;
  const std::int32_t& M;        // constant vectors (the constant 1 in VELM3)
  const std::int32_t& LEADING;  // leading dimension given to GAUSSJ
  char* ANS;                    // 1 character
};

// One write statement on IOUT with FORMAT and no items.
void write_record(std::uint16_t statement, std::string_view format);

// One read statement with "(I2)" into VALUE.
void read_integer(std::uint16_t statement, std::int32_t& VALUE);

// One write statement on IOUT with "(1P6E12.4)" and COUNT items: FIRST[0],
// FIRST[STRIDE], FIRST[2 * STRIDE], ...
void write_values(std::uint16_t statement, float* FIRST, const std::int32_t& COUNT, std::int32_t STRIDE);

// INPUT's question for the number of equations, asked again while N > NMAX.
void ask_equations(const Statements& numbers, std::int32_t& N);

// INPUT's entry of equation I: its heading, A(I, 1 ... N) after a prompt
// each, then B(I, 1 ... M) after "+  C: " each.
void enter_equation(const Statements& numbers, float* A, float* B, std::int32_t I, const std::int32_t& N,
                    const std::int32_t& M);

// OUTPUT's echo of equation I: A(I, 1 ... N) and B(I, 1 ... M) in one statement.
void echo_equation(const Statements& numbers, float* A, float* B, std::int32_t I, const std::int32_t& N,
                   const std::int32_t& M);

// The main routine's steps after start_records: the settings, GETDATE, the
// date record and the heading.
void start_run(records::Routine& self, const Statements& numbers, char* DATE);

// Copies A(i, 1 ... N) into AA and B(i, 1 ... M) into BB, for i = 1 ... N.
void copy_system(const System& s);

// The question whether to go on; true when the reply begins with y or Y.
bool evaluate_more(const Statements& numbers, char* ANS);

// What ACCURACY does and where its results go: the printed block
// (--accuracy), the JSON lines (--json), and the program's own statements
// and layout for the values it prints beside the program's answer.
struct Report {
  std::string_view program;         // in the JSON lines
  bool print;                       // --accuracy
  std::optional<std::string> json;  // --json: the lines so far
  std::uint16_t solution;           // the program's solution statement, "(1P6E12.4)"
  std::uint16_t inverse;            // VELM4: its inverse statement; VELM3: 0
  bool record_per_unknown;          // VELM4: one record per unknown, a value per vector
  std::int32_t systems = 0;         // assessed so far
};

// With --accuracy or --json, after OUTPUT or the solver's singular record:
// how good the solution BB (for M = 0 the inverse AA) of the system A, B is.
void ACCURACY(float* A, float* B, float* AA, float* BB, std::int32_t& N, const std::int32_t& M, Report& REPORT);

// The main routine's evaluation loop, until INPUT leaves N below 2 or the
// reply to the question whether to go on is neither y nor Y. CALL_INPUT,
// CALL_OUTPUT and CALL_ACCURACY make the program's own calls of INPUT,
// OUTPUT and (with --accuracy) ACCURACY through self; SINGULAR is the
// statement number of GAUSSJ's singular record (numbers.singular).
template <std::uint16_t SINGULAR, class CallInput, class CallOutput, class CallAccuracy>
void evaluate(records::Routine& self, const Statements& numbers, const System& s, CallInput&& CALL_INPUT,
              CallOutput&& CALL_OUTPUT, CallAccuracy&& CALL_ACCURACY) {
  do {
    CALL_INPUT();
    if (s.N < 2) return;
    copy_system(s);
    self.call(site::GAUSSJ, solver::GAUSSJ<SINGULAR>, s.AA, s.BB, s.IW, s.N, s.LEADING, s.M, SING, IOUT);
    if (!SING) CALL_OUTPUT();
    CALL_ACCURACY();
  } while (evaluate_more(numbers, s.ANS));
}

}  // namespace velm::dialogue
