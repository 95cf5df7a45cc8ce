// The two builds of VELM5. Everything that differs between them is here;
// the build chooses one with VELM5_NMAX (32 or 24).
#pragma once

#include <cstdint>
#include <string_view>

#include "solver/column_major.h"

#ifndef VELM5_NMAX
#error "VELM5_NMAX must be 32 or 24"
#endif

struct Velm5Configuration {
  std::int32_t nmax;             // largest order; row count of every array
  std::string_view values;       // format of the value records of the report
  std::uint16_t date_write;      // statement numbers of the main routine
  std::uint16_t heading_write;
  std::uint16_t closing_write;
  std::uint16_t row_write;       // statement numbers of OUTPUT
  std::uint16_t order_write;
  std::uint16_t solution_write;
  std::uint16_t singular_write;  // the solver's singular record
};

inline constexpr Velm5Configuration velm5_32 = {32, "(8F10.5)", 46, 54, 76, 176, 178, 179, 376};
inline constexpr Velm5Configuration velm5_24 = {24, "(8F9.5)", 45, 53, 75, 173, 175, 176, 371};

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

// The routines of VELM5.
void INPUT(float* A, float* B, std::int32_t& N);
void OUTPUT(float* A, float* B, float* BB, std::int32_t& N);
