// SPDX-License-Identifier: MIT
#include "accuracy/digits.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace accuracy {

// After the carries the value is sum_l d_l 2^(26 l) + carry 2^(26 L), every
// d_l in [0, 2^26). A carry below 0 is taken into the digits by
// complementing them, so that they hold the magnitude; a carry above 0
// becomes further digits.
Integer integer_from_digits(std::span<std::int64_t> digits) {
  constexpr std::int64_t mask = (std::int64_t(1) << digit_bits) - 1;
  std::int64_t carry = 0;
  for (std::int64_t& d : digits) {
    d += carry;
    carry = d >> digit_bits;  // floor
    d &= mask;
  }
  const bool negative = carry < 0;
  if (negative) {
    // -value = (-carry) 2^(26 L) - sum_l d_l 2^(26 l)
    std::int64_t borrow = 0;
    for (std::int64_t& d : digits) {
      const std::int64_t v = -d - borrow;
      d = v & mask;
      borrow = v < 0;
    }
    carry = -carry - borrow;
  }
  using Limb = boost::multiprecision::limb_type;
  constexpr int limb_bits = std::numeric_limits<Limb>::digits;
  std::vector<Limb> limbs((digits.size() * digit_bits + limb_bits - 1) / limb_bits + 2, 0);
  auto put = [&](std::size_t bit, std::uint64_t v) {
    for (; v != 0; bit += std::size_t(limb_bits) - bit % std::size_t(limb_bits)) {
      const unsigned offset = unsigned(bit % std::size_t(limb_bits));
      limbs[bit / std::size_t(limb_bits)] |= Limb(v << offset);
      const unsigned used = unsigned(limb_bits) - offset;  // bits of v that went into this limb
      v = used >= 64 ? 0 : v >> used;
    }
  };
  for (std::size_t k = 0; k < digits.size(); ++k) put(k * digit_bits, std::uint64_t(digits[k]));
  put(digits.size() * digit_bits, std::uint64_t(carry));
  Integer x;
  auto& b = x.backend();
  b.resize(unsigned(limbs.size()), unsigned(limbs.size()));
  std::copy(limbs.begin(), limbs.end(), b.limbs());
  b.normalize();
  if (negative) b.negate();
  return x;
}

}  // namespace accuracy
