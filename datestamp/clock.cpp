// SPDX-License-Identifier: MIT
// The system clock as local date and time, read through the platform of the
// run: each query reads the clock once. If the clock cannot be read, every
// argument is set to 0.
#include "datestamp/datestamp.h"
#include "records/platform.h"

namespace {

bool read_clock(records::platform::LocalTime& now) { return records::platform::current().local_time(now); }

}  // namespace

void GETDAT(std::int16_t& IYEAR, std::int16_t& IMONTH, std::int16_t& IDAY) {
  records::platform::LocalTime t;
  if (!read_clock(t)) t = {};
  IYEAR = static_cast<std::int16_t>(t.year);
  IMONTH = static_cast<std::int16_t>(t.month);
  IDAY = static_cast<std::int16_t>(t.day);
}

void GETTIM(std::int16_t& IHOUR, std::int16_t& IMIN, std::int16_t& ISEC, std::int16_t& IHUND) {
  records::platform::LocalTime t;
  if (!read_clock(t)) t = {};
  IHOUR = static_cast<std::int16_t>(t.hour);
  IMIN = static_cast<std::int16_t>(t.minute);
  ISEC = static_cast<std::int16_t>(t.second);
  IHUND = static_cast<std::int16_t>(t.hundredths);
}
