// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "datestamp/datestamp.h"
#include "tests/support/scripted_platform.h"

namespace {

// One call of UICHAR and its expected effect; nchar_after differs from nchar only where the
// routine lowers the caller's count, as from 25 to 20.
struct UicharCase {
  std::int32_t ival;
  std::int32_t nchar;
  std::int32_t nchar_after;
  std::string_view written;  // positions 1..nchar_after (empty: nothing)
};

void PrintTo(const UicharCase& c, std::ostream* os) { *os << "IVAL " << c.ival << " NCHAR " << c.nchar; }

class UicharTest : public ::testing::TestWithParam<UicharCase> {};

TEST_P(UicharTest, WritesLastDigitsOfMagnitudeAndLeavesTheRest) {
  const UicharCase c = GetParam();
  std::array<char, 20> str;
  // UICHAR never writes an asterisk, so any position that still holds one was left alone.
  str.fill('*');
  std::int32_t ival = c.ival;
  std::int32_t nchar = c.nchar;

  UICHAR(ival, nchar, str.data());

  EXPECT_EQ(nchar, c.nchar_after);
  EXPECT_EQ(ival, c.ival);
  const std::string_view all(str.data(), str.size());
  EXPECT_EQ(all.substr(0, c.written.size()), c.written);
  // The tail must still be all filler: 124 with a count of 5 leaves 15 asterisks, and an empty
  // expected text requires all 20, which proves that a count of 0 or -3 writes nothing.
  EXPECT_EQ(all.substr(c.written.size()), std::string(20 - c.written.size(), '*'));
}

INSTANTIATE_TEST_SUITE_P(Cases, UicharTest,
                         ::testing::Values(UicharCase{7, 2, 2, "07"}, UicharCase{124, 2, 2, "24"},
                                           UicharCase{-5, 2, 2, "05"}, UicharCase{0, 2, 2, "00"},
                                           UicharCase{124, 5, 5, "00124"}, UicharCase{124, 0, 0, ""},
                                           UicharCase{124, -3, -3, ""}, UicharCase{124, 25, 20, "00000000000000000124"},
                                           UicharCase{INT32_MAX, 20, 20, "00000000002147483647"},
                                           // The most negative integer: the digits of its true
                                           // magnitude, 2147483648.
                                           UicharCase{INT32_MIN, 20, 20, "00000000002147483648"},
                                           UicharCase{INT32_MIN, 3, 3, "648"}));

using records::platform::LocalTime;

struct StampCase {
  LocalTime reading;
  std::string_view stamp;
};

void PrintTo(const StampCase& c, std::ostream* os) { *os << c.stamp; }

class GetdateTest : public ::testing::TestWithParam<StampCase> {};

TEST_P(GetdateTest, WritesTenDigitsOfOneReading) {
  const StampCase c = GetParam();
  velm::test::ScriptedPlatform system;
  // GETDATE queries the clock twice, and this single reading serves both queries.
  system.clock = {c.reading};
  std::array<char, 12> date;
  // The array is two characters longer than the stamp, so that a write past the tenth shows up
  // below.
  date.fill('*');

  GETDATE(date.data());

  EXPECT_EQ(std::string_view(date.data(), 10), c.stamp);
  EXPECT_EQ(date[10], '*');
  EXPECT_EQ(date[11], '*');
}

// The readings with 59 seconds and 99 hundredths show that the minute is cut off, not rounded:
// 9:07:59.99 still stamps 0907. The year 2099 gives 199, of which 99 is kept.
INSTANTIATE_TEST_SUITE_P(Dates, GetdateTest,
                         ::testing::Values(StampCase{{1987, 12, 21, 14, 5, 33, 50}, "8712211405"},
                                           StampCase{{2000, 1, 1, 0, 0, 0, 0}, "0001010000"},
                                           StampCase{{2024, 3, 5, 9, 7, 59, 99}, "2403050907"},
                                           StampCase{{2099, 12, 31, 23, 59, 59, 99}, "9912312359"}));

// Across midnight the date comes from the first reading and the time from
// the second: the date is read before the time, each with one reading.
TEST(Getdate, ReadsTheDateBeforeTheTime) {
  velm::test::ScriptedPlatform system;
  // Reading the time first would pair 23:59 with the new date and give 0001012359 instead.
  system.clock = {{1999, 12, 31, 23, 59, 59, 99}, {2000, 1, 1, 0, 0, 0, 0}};
  char date[10];
  GETDATE(date);
  EXPECT_EQ(std::string_view(date, 10), "9912310000");
  EXPECT_EQ(system.clock_reads, 2u);
}

TEST(ClockQueries, HandBackOneReadingOrZerosWhenTheClockFails) {
  // No reading is scripted yet, so both queries fail; starting the variables at -1 proves that the
  // zeros are written by the routines.
  velm::test::ScriptedPlatform system;
  std::int16_t y = -1, mo = -1, d = -1, h = -1, mi = -1, s = -1, c = -1;
  GETDAT(y, mo, d);
  GETTIM(h, mi, s, c);
  EXPECT_EQ((std::vector<int>{y, mo, d, h, mi, s, c}), (std::vector<int>{0, 0, 0, 0, 0, 0, 0}));

  system.clock = {{2026, 12, 22, 6, 17, 23, 45}};
  GETDAT(y, mo, d);
  GETTIM(h, mi, s, c);
  EXPECT_EQ((std::vector<int>{y, mo, d, h, mi, s, c}), (std::vector<int>{2026, 12, 22, 6, 17, 23, 45}));
  // Four queries were made, but the two that found no reading are not counted.
  EXPECT_EQ(system.clock_reads, 2u);
}

}  // namespace
