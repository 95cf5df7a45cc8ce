// SPDX-License-Identifier: MIT
#include "datestamp/datestamp.h"

#include <algorithm>

void GETDATE(char* DATE) {
  std::int16_t IYEAR = 0, IMONTH = 0, IDAY = 0;
  std::int16_t IHOUR = 0, IMIN = 0, ISEC = 0, IHUND = 0;
  GETDAT(IYEAR, IMONTH, IDAY);
  GETTIM(IHOUR, IMIN, ISEC, IHUND);

  char STR[20];
  // UICHAR keeps the last two digits of the magnitude, so 2000 gives 100 and prints 00; a failed
  // clock's year 0 gives -1900, also 00.
  std::int32_t fields[5] = {std::int32_t{IYEAR} - 1900, IMONTH, IDAY, IHOUR, IMIN};
  for (int i = 0; i < 5; ++i) {
    std::int32_t NCHAR = 2;
    UICHAR(fields[i], NCHAR, STR);
    std::copy_n(STR, 2, DATE + 2 * i);
  }
}
