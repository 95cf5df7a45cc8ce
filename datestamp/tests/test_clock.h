// A clock for tests, linked in place of the system clock: GETDAT and GETTIM
// hand back the values set here and record the order of their calls.
#pragma once

#include <cstdint>
#include <string>

namespace test_clock {

struct Reading {
  std::int16_t year, month, day, hour, minute, second, hundredths;
};

// Sets what the next calls return and clears the call log.
void set(const Reading& reading);

// One letter per call since the last set(): 'D' for GETDAT, 'T' for GETTIM.
const std::string& calls();

}  // namespace test_clock
