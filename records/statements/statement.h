// SPDX-License-Identifier: MIT
// Read and write statements: a begin operation, one transfer per item and
// end_statement. A statement that cannot be carried out ends the run through
// the failure report (records/base/failure.h); none of these operations
// returns an error to its caller.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace records {

// Largest record length, in columns, of an output or an input record.
inline constexpr int max_record_length = 1024;

// The unit number that selects the default unit of the statement's direction
// (output: unit 6, input: unit 5).
inline constexpr std::int32_t default_unit = -1;

// Statement descriptor. `format` empty means list-directed transfer.
struct Statement {
  std::uint16_t number;
  std::int32_t unit;
  std::optional<std::string_view> format;
};

void begin_write(const Statement& statement);
void begin_read(const Statement& statement);
void transfer_integer(std::int32_t& item);
void transfer_real(float& item);
// Write statements only: a double-precision real under the same F and E
// rules (18 significant digits, then the field), for figures beyond the
// range of single precision. In a read statement it fails (2527).
void transfer_real(double& item);
void transfer_text(std::span<char> item);
// Output only: a character item the routine cannot change (a constant text).
void transfer_text(std::string_view item);
// A character variable declared as an array, e.g. char DATE[10].
template <std::size_t N>
void transfer_text(char (&item)[N]) {
  transfer_text(std::span<char>(item, N));
}
void end_statement();

}  // namespace records
