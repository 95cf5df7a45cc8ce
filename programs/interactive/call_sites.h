// SPDX-License-Identifier: MIT
// The call sites of the interactive solvers, as the failure report quotes
// them ("Called at VELM3    + 0x00010"). Both main routines use the same
// numbers; INPUT and OUTPUT call no routine of their own.
#pragma once

#include <cstdint>

namespace velm::dialogue::site {

inline constexpr std::uint32_t GETDATE = 0x00008;   // main routine -> GETDATE
inline constexpr std::uint32_t INPUT = 0x00010;     // main routine -> INPUT
inline constexpr std::uint32_t GAUSSJ = 0x00018;    // main routine -> GAUSSJ
inline constexpr std::uint32_t OUTPUT = 0x00020;    // main routine -> OUTPUT
inline constexpr std::uint32_t ACCURACY = 0x00028;  // main routine -> ACCURACY (--accuracy)

}  // namespace velm::dialogue::site
