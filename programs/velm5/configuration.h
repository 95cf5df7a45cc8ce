// SPDX-License-Identifier: MIT
// The two builds of VELM5. Everything that differs between them is here;
// the build chooses one with VELM5_NMAX (32 or 24).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "accuracy/plot.h"
#include "programs/command_line.h"
#include "programs/output_file.h"
#include "solver/column_major.h"
#include "solver/gaussj.h"

#ifndef VELM5_NMAX
#error "VELM5_NMAX must be 32 or 24"
#endif

struct Velm5Configuration {
  std::string_view program;  // the command's name
  std::string_view summary;  // what it does, for --help
  std::int32_t nmax;         // largest order; row count of every array
  std::string_view values;   // format of the value records of the report
  std::uint16_t date_write;  // statement numbers of the main routine
  std::uint16_t heading_write;
  std::uint16_t closing_write;
  std::uint16_t row_write;  // statement numbers of OUTPUT
  std::uint16_t order_write;
  std::uint16_t solution_write;
  std::uint16_t singular_write;  // the solver's singular record
  // Statement numbers of ACCURACY (--accuracy), the same in both builds.
  std::uint16_t conditioning_heading = 900;
  std::uint16_t conditioning_row = 901;
  std::uint16_t conditioning_gap = 902;  // an order without figures
  std::uint16_t errors_heading = 903;
  std::uint16_t errors_row = 904;
  std::uint16_t errors_gap = 905;
};

inline constexpr Velm5Configuration velm5_32 = {
    .program = "velm5",
    .summary =
        "Builds the Hilbert system of every order from 2 to 32, with right-hand sides\n"
        "whose exact solution is all ones, solves each by Gauss-Jordan elimination in\n"
        "single precision and prints the solutions. It reads nothing.\n",
    .nmax = 32,
    .values = "(8F10.5)",
    .date_write = 46,
    .heading_write = 54,
    .closing_write = 76,
    .row_write = 176,
    .order_write = 178,
    .solution_write = 179,
    .singular_write = 376,
};
inline constexpr Velm5Configuration velm5_24 = {
    .program = "velm5-24",
    .summary =
        "Builds the Hilbert system of every order from 2 to 24, with right-hand sides\n"
        "whose exact solution is all ones, solves each by Gauss-Jordan elimination in\n"
        "single precision and prints the solutions, one column narrower than velm5.\n"
        "It reads nothing.\n",
    .nmax = 24,
    .values = "(8F9.5)",
    .date_write = 45,
    .heading_write = 53,
    .closing_write = 75,
    .row_write = 173,
    .order_write = 175,
    .solution_write = 176,
    .singular_write = 371,
};

#if VELM5_NMAX == 32
inline constexpr Velm5Configuration BUILD = velm5_32;
#elif VELM5_NMAX == 24
inline constexpr Velm5Configuration BUILD = velm5_24;
#else
#error "VELM5_NMAX must be 32 or 24"
#endif

// Size of the static arrays: fixed by the build, equal to NMAX.
inline constexpr std::int32_t NMAX_ROWS = BUILD.nmax;

// Position of element (i, j), counted from 1, of an array with NMAX rows.
inline constexpr solver::ColumnMajor at{NMAX_ROWS};

// The settings block, assigned by the main routine's first statements.
struct SETTINGS {
  std::int32_t IOUT;
  std::int32_t NMAX;
};
extern SETTINGS settings;

// The routines of VELM5. The main routine ends the run and does not return.
[[noreturn]] void VELM5(int argc, char** argv);
void INPUT(float* A, float* B, std::int32_t& N);
void OUTPUT(float* A, float* B, float* BB, std::int32_t& N);
// With --accuracy, --plot or --json, after the solve of order N: its
// figures, from the system A, B and the solver's inverse AA and solution
// BB; with --json (JSON present) also their line, appended to JSON.
void ASSESS(float* A, float* B, float* AA, float* BB, std::int32_t& N, solver::Logical& SING,
            accuracy::OrderFigures& FIGURES, std::optional<std::string>& JSON);
// With --accuracy, after the closing record: the tables of FIGURES(2 ... NMAX).
void ACCURACY(accuracy::OrderFigures* FIGURES);
// With --plot: the picture of FIGURES(2 ... NMAX) into FILE, checked before
// the run; a failure ends the run with a message and exit code 255.
void PLOT(accuracy::OrderFigures* FIGURES, velm::OutputFile& FILE);
