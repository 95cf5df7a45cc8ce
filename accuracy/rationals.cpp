// SPDX-License-Identifier: MIT
#include "accuracy/rationals.h"

namespace accuracy {

// a / b - c / d = (a d - c b) / (b d).
int compare_quotients(const Dyadic& a, const Dyadic& b, const Dyadic& c, const Dyadic& d) {
  const int order = compare(a * d, c * b);
  return b.mantissa.sign() * d.mantissa.sign() > 0 ? order : -order;
}

}  // namespace accuracy
