// The system clock as local date and time. Each query converts with
// localtime_r after tzset(), so a TZ changed while the program runs is
// honoured. If the clock cannot be read, every argument is set to 0.
#include "datestamp/datestamp.h"

#include <ctime>

namespace {

bool local_time(std::time_t seconds, std::tm& out) {
  tzset();
  return localtime_r(&seconds, &out) != nullptr;
}

}  // namespace

void GETDAT(std::int16_t& IYEAR, std::int16_t& IMONTH, std::int16_t& IDAY) {
  std::tm t{};
  const std::time_t now = std::time(nullptr);
  if (now == static_cast<std::time_t>(-1) || !local_time(now, t)) {
    IYEAR = IMONTH = IDAY = 0;
    return;
  }
  IYEAR = static_cast<std::int16_t>(t.tm_year + 1900);
  IMONTH = static_cast<std::int16_t>(t.tm_mon + 1);
  IDAY = static_cast<std::int16_t>(t.tm_mday);
}

void GETTIM(std::int16_t& IHOUR, std::int16_t& IMIN, std::int16_t& ISEC, std::int16_t& IHUND) {
  std::timespec now{};
  std::tm t{};
  if (clock_gettime(CLOCK_REALTIME, &now) != 0 || !local_time(now.tv_sec, t)) {
    IHOUR = IMIN = ISEC = IHUND = 0;
    return;
  }
  IHOUR = static_cast<std::int16_t>(t.tm_hour);
  IMIN = static_cast<std::int16_t>(t.tm_min);
  ISEC = static_cast<std::int16_t>(t.tm_sec);
  IHUND = static_cast<std::int16_t>(now.tv_nsec / 10'000'000);
}
