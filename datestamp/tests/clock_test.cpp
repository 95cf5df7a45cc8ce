// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "datestamp/datestamp.h"

namespace {

// Runs TZ=zone for one test and puts the old value back afterwards.
class ZoneTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (const char* old = std::getenv("TZ")) saved_ = old;
    setenv("TZ", GetParam(), 1);
    tzset();
  }
  void TearDown() override {
    if (saved_) setenv("TZ", saved_->c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }

 private:
  std::optional<std::string> saved_;
};

std::tm local(std::time_t seconds) {
  std::tm t{};
  localtime_r(&seconds, &t);
  return t;
}

bool same_minute(const std::tm& a, const std::tm& b) {
  return a.tm_year == b.tm_year && a.tm_mon == b.tm_mon && a.tm_mday == b.tm_mday && a.tm_hour == b.tm_hour &&
         a.tm_min == b.tm_min;
}

// Calls `read` between two readings of the clock and returns the window once
// both fall in the same minute (retrying across a minute boundary). `before`
// comes from time(), `after` from clock_gettime(), so every read the clock
// routines make lies between them even where time() lags the fine clock.
template <class Read>
std::pair<std::tm, std::tm> within_one_minute(Read read) {
  for (int attempt = 0; attempt < 5; ++attempt) {
    const std::tm before = local(std::time(nullptr));
    read();
    std::timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const std::tm after = local(now.tv_sec);
    if (same_minute(before, after)) return {before, after};
  }
  ADD_FAILURE() << "clock never stayed within one minute";
  return {};
}

TEST_P(ZoneTest, GetdatAndGettimAgreeWithLocalTime) {
  std::int16_t IYEAR = -1, IMONTH = -1, IDAY = -1;
  std::int16_t IHOUR = -1, IMIN = -1, ISEC = -1, IHUND = -1;
  const auto [before, after] = within_one_minute([&] {
    GETDAT(IYEAR, IMONTH, IDAY);
    GETTIM(IHOUR, IMIN, ISEC, IHUND);
  });

  EXPECT_EQ(IYEAR, before.tm_year + 1900);
  EXPECT_EQ(IMONTH, before.tm_mon + 1);
  EXPECT_EQ(IDAY, before.tm_mday);
  EXPECT_EQ(IHOUR, before.tm_hour);
  EXPECT_EQ(IMIN, before.tm_min);
  EXPECT_GE(ISEC, before.tm_sec);
  EXPECT_LE(ISEC, after.tm_sec);
  EXPECT_GE(IHUND, 0);
  EXPECT_LE(IHUND, 99);
}

TEST_P(ZoneTest, GetdateStampsTheLocalMinute) {
  char DATE[10];
  const auto [before, after] = within_one_minute([&] { GETDATE(DATE); });

  std::string expected;
  for (const int field : {before.tm_year % 100, before.tm_mon + 1, before.tm_mday, before.tm_hour, before.tm_min}) {
    expected += static_cast<char>('0' + field / 10);
    expected += static_cast<char>('0' + field % 10);
  }
  EXPECT_EQ(std::string(DATE, 10), expected);
}

// Two zones whose clocks differ in both the hour and the minute; POSIX TZ
// strings, so no zone database is needed.
INSTANTIATE_TEST_SUITE_P(Zones, ZoneTest, ::testing::Values("UTC0", "XYZ-5:30"));

}  // namespace
