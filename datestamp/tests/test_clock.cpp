/*
 * Answers both clock queries from one stored reading, which repeats until the next set and is all
 * zeros before the first.
 */
#include "datestamp/tests/test_clock.h"

#include "datestamp/datestamp.h"

namespace {
test_clock::Reading current{};
std::string log;
}  // namespace

void test_clock::set(const Reading& reading) {
  current = reading;
  log.clear();
}

// The reference is to the live log, so later queries and set change it.
const std::string& test_clock::calls() { return log; }

void GETDAT(std::int16_t& IYEAR, std::int16_t& IMONTH, std::int16_t& IDAY) {
  log += 'D';
  IYEAR = current.year;
  IMONTH = current.month;
  IDAY = current.day;
}

void GETTIM(std::int16_t& IHOUR, std::int16_t& IMIN, std::int16_t& ISEC, std::int16_t& IHUND) {
  log += 'T';
  IHOUR = current.hour;
  IMIN = current.minute;
  ISEC = current.second;
  IHUND = current.hundredths;
}
