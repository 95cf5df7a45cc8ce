// SPDX-License-Identifier: MIT
#include "accuracy/digits.h"

#include <bit>
#include <limits>

namespace accuracy {

// After the carries the value is sum_l d_l 2^(26 l) + carry 2^(26 L), every
// d_l in [0, 2^26), and carry is 0 or -1 as the value fits. A carry of -1 is
// taken into the digits by complementing them, so that they hold the
// magnitude.
bool take_carries(std::span<std::int64_t> digits) {
  constexpr std::int64_t mask = (std::int64_t(1) << digit_bits) - 1;
  std::int64_t carry = 0;
  for (std::int64_t& d : digits) {
    d += carry;
    carry = d >> digit_bits;  // floor
    d &= mask;
  }
  if (carry == 0) return false;
  std::int64_t borrow = 0;
  for (std::int64_t& d : digits) {
    const std::int64_t v = -d - borrow;
    d = v & mask;
    borrow = v < 0;
  }
  return true;
}

long bit_length(std::span<const std::int64_t> magnitude) {
  for (std::size_t l = magnitude.size(); l-- > 0;)
    if (magnitude[l] != 0) return long(l) * digit_bits + std::bit_width(std::uint64_t(magnitude[l]));
  return 0;
}

// The digits are packed into the limbs of the integer directly.
Integer integer_from_magnitude(std::span<const std::int64_t> magnitude, bool negative) {
  using Limb = boost::multiprecision::limb_type;
  constexpr int limb_bits = std::numeric_limits<Limb>::digits;
  const long bits = bit_length(magnitude);
  Integer x;
  if (bits == 0) return x;
  const unsigned size = unsigned((bits + limb_bits - 1) / limb_bits);
  auto& b = x.backend();
  b.resize(size, size);
  Limb* limbs = b.limbs();
  unsigned filled = 0;        // limbs written
  std::uint64_t pending = 0;  // bits not yet written, `held` of them
  int held = 0;
  for (const std::int64_t d : magnitude) {
    const std::uint64_t v = std::uint64_t(d);
    pending |= v << held;
    held += digit_bits;
    if (held >= limb_bits) {
      if (filled < size) limbs[filled++] = Limb(pending);
      held -= limb_bits;
      // The top `held` bits of v did not fit into the limb just written.
      pending = v >> (digit_bits - held);
    }
  }
  if (held > 0 && filled < size) limbs[filled++] = Limb(pending);
  while (filled < size) limbs[filled++] = 0;
  b.normalize();
  if (negative) b.negate();
  return x;
}

Integer integer_from_digits(std::span<std::int64_t> digits) {
  const bool negative = take_carries(digits);
  return integer_from_magnitude(digits, negative);
}

}  // namespace accuracy
