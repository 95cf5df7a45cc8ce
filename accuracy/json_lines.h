// SPDX-License-Identifier: MIT
// The accuracy figures for scripts: JSON Lines, one object per solved
// system and constant vector (one for an inverse alone), every number in
// the shortest decimal that reads back as the same double, null where a
// figure is not defined or a value is not finite.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "accuracy/assess.h"

namespace accuracy {

// Who assessed what: the program, the count of the system in its run (from
// 1) and, for the Hilbert experiment, the figures only it has.
struct JsonSource {
  std::string_view program;
  std::int32_t system;
  struct Hilbert {
    double condition;        // of the exact Hilbert matrix
    double error_from_ones;  // ||x^ - 1||
  };
  std::optional<Hilbert> hilbert;
};

// Appends to `out` the lines of one assessed system: `system` as the
// solver received it and left it, `assessment` what assess() made of it.
void append_json_lines(std::string& out, const JsonSource& source, const StoredSystem& system,
                       const Assessment& assessment);

}  // namespace accuracy
