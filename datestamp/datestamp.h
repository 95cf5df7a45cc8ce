// SPDX-License-Identifier: MIT
// The date stamp printed first by every program, and the clock queries behind
// it. All arguments are passed by reference; a text argument points to at
// least the number of characters the routine declares for it.
#pragma once

#include <cstdint>

// Fills DATE[0..9] with ten digits YYMMDDHHMM (year - 1900 reduced to its last
// two digits, month, day, hour, minute) from the clock, the date read before
// the time. Writes exactly 10 characters and never fails.
void GETDATE(char* DATE);

// Writes the last NCHAR decimal digits of |IVAL|, with leading zeros, into
// STR[0..NCHAR-1] (STR holds 20 characters). NCHAR above 20 is set to 20 in
// the caller's variable; NCHAR of 0 or less writes nothing. Characters after
// position NCHAR keep what they held.
void UICHAR(std::int32_t& IVAL, std::int32_t& NCHAR, char* STR);

// The system clock's local calendar date (localtime, honouring TZ): the full
// year (e.g. 2026), month 1-12, day 1-31.
void GETDAT(std::int16_t& IYEAR, std::int16_t& IMONTH, std::int16_t& IDAY);

// The system clock's local time of day: hour 0-23, minute 0-59, second 0-59
// (60 during a leap second, if the zone data has one), hundredths 0-99.
void GETTIM(std::int16_t& IHOUR, std::int16_t& IMIN, std::int16_t& ISEC, std::int16_t& IHUND);
