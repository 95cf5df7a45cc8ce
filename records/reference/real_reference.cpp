// SPDX-License-Identifier: MIT
#include "records/reference/real_reference.h"

#include <algorithm>
#include <bit>

namespace reference {
namespace {

using u64 = std::uint64_t;
using u128 = unsigned __int128;

// The largest power of ten that fits in 64 bits, so that one multiplication or division handles 19
// decimal digits.
constexpr u64 ten19 = 10'000'000'000'000'000'000ull;
// A non-zero 18-digit significand stays in ten17 <= digits < ten18; a rounding that reaches ten18
// goes back to ten17 with the exponent raised.
constexpr u64 ten18 = 1'000'000'000'000'000'000ull;
constexpr u64 ten17 = 100'000'000'000'000'000ull;

// Unsigned integer of up to 8 limbs of 64 bits, least significant first.
struct Big {
  // Values must stay below 2^512. The longest that a float's magnitude needs in expand(), 24 bits
  // times 5^149, takes about 370 bits.
  std::array<u64, 8> limb{};
  // Limbs in use: the top one is non-zero, and zero has none. width() and at_least() rely on this,
  // so the operations that shrink a value trim it.
  int used = 0;

  // `factor` must not be 0, or the top limb would become zero while still counted. Product plus
  // carry cannot exceed 128 bits.
  void multiply(u64 factor) {
    u64 carry = 0;
    for (int i = 0; i < used; ++i) {
      const u128 product = static_cast<u128>(limb[i]) * factor + carry;
      limb[i] = static_cast<u64>(product);
      carry = static_cast<u64>(product >> 64);
    }
    if (carry != 0) limb[used++] = carry;
  }

  // 2^63 is the largest power of two a factor can hold: a shift by 104 multiplies by 2^63, then by
  // 2^41.
  void shift_left(int bits) {
    for (; bits >= 63; bits -= 63) multiply(u64{1} << 63);
    if (bits > 0) multiply(u64{1} << bits);
  }

  int width() const { return used == 0 ? 0 : 64 * (used - 1) + std::bit_width(limb[used - 1]); }

  void multiply_by_power_of_ten(int n) {
    for (; n >= 19; n -= 19) multiply(ten19);
    u64 rest = 1;
    while (n-- > 0) rest *= 10;
    multiply(rest);
  }

  bool at_least(const Big& other) const {
    if (used != other.used) return used > other.used;
    for (int i = used - 1; i >= 0; --i)
      if (limb[i] != other.limb[i]) return limb[i] > other.limb[i];
    return true;
  }

  // Only when *this >= other.
  void subtract(const Big& other) {
    u64 borrow = 0;
    for (int i = 0; i < used; ++i) {
      const u128 difference = static_cast<u128>(limb[i]) - (i < other.used ? other.limb[i] : 0) - borrow;
      limb[i] = static_cast<u64>(difference);
      // A negative difference wraps around in 128 bits and fills the high half, which marks the
      // borrow.
      borrow = (difference >> 64) != 0 ? 1 : 0;
    }
    while (used > 0 && limb[used - 1] == 0) --used;
  }

  void halve() {
    // Going upwards, limb[i + 1] is still unshifted when its lowest bit moves down into limb[i].
    for (int i = 0; i < used; ++i) limb[i] = limb[i] >> 1 | (i + 1 < used ? limb[i + 1] << 63 : 0);
    while (used > 0 && limb[used - 1] == 0) --used;
  }

  // Divides in place and returns the remainder.
  u64 divide(u64 divisor) {
    u64 remainder = 0;
    // Long division from the top limb. The remainder stays below the divisor, so each quotient
    // fits one limb.
    for (int i = used - 1; i >= 0; --i) {
      const u128 current = (static_cast<u128>(remainder) << 64) | limb[i];
      limb[i] = static_cast<u64>(current / divisor);
      remainder = static_cast<u64>(current % divisor);
    }
    while (used > 0 && limb[used - 1] == 0) --used;
    return remainder;
  }
};

Big big(u64 value) {
  Big b;
  b.limb[0] = value;
  b.used = value != 0 ? 1 : 0;
  return b;
}

u64 power_of_ten(int n) {
  u64 p = 1;
  while (n-- > 0) p *= 10;
  return p;
}

// Digit j (1 ... 18) of a significand; 0 beyond.
int digit_at(const Significand& s, long long j) {
  if (j < 1 || j > 18) return 0;
  return static_cast<int>(s.digits / power_of_ten(18 - static_cast<int>(j)) % 10);
}

// Keeps the first m digits: digit m + 1 decides, an exact half stays.
Significand round_to_field(Significand s, long long m) {
  // `m` must not be negative. With m = 0 the unit is 10^18: digits above 5 x 10^17 become a single
  // 1 one place higher, the others become 0.
  if (m >= 18 || s.digits == 0) return s;
  const u64 unit = power_of_ten(18 - static_cast<int>(m));
  u64 kept = s.digits / unit;
  if (s.digits % unit > unit / 2) ++kept;
  s.digits = kept * unit;
  if (s.digits == ten18) {
    s.digits = ten17;
    ++s.exponent;
  }
  return s;
}

std::string digits_from(const Significand& s, long long first, long long last) {
  std::string text;
  for (long long j = first; j <= last; ++j) text += static_cast<char>('0' + digit_at(s, j));
  return text;
}

bool only_zero_digits(const std::string& text) {
  return std::none_of(text.begin(), text.end(), [](char c) { return c >= '1' && c <= '9'; });
}

// Steps 5 to 7 of the fixed layout, shared by the exponent layout: the 0
// before the point, the sign and the blanks. `digits_shown` is the part whose
// digits decide the sign.
std::string finish(std::string text, bool integer_digit, const std::string& digits_shown, bool negative, int width) {
  const std::string stars(static_cast<std::size_t>(width), '*');
  if (static_cast<long long>(text.size()) > width) return stars;
  const long long room = width - static_cast<long long>(text.size());
  // The optional 0 gives way to the sign: -.50 in width 4 stays "-.50", and in width 5 becomes
  // "-0.50".
  if (!integer_digit && room >= (negative ? 2 : 1)) text.insert(0, 1, '0');
  // A negative value whose shown digits are all 0 prints without its minus sign.
  if (negative && !only_zero_digits(digits_shown)) {
    if (static_cast<long long>(text.size()) + 1 > width) return stars;
    text.insert(0, 1, '-');
  }
  text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
  return text;
}

std::string fixed(const Significand& s0, bool negative, int w, int d, int k) {
  const std::string stars(static_cast<std::size_t>(w), '*');
  if (static_cast<long long>(d) + 1 > w) return stars;  // even ".ddd" cannot fit
  // The number of digits before the decimal point; zero or negative means that -point zeros follow
  // it.
  long long point = static_cast<long long>(s0.exponent) + k;
  std::string text;
  bool integer_digit = false;
  // Here the value is below a tenth of the last decimal place and cannot round up to it. At point
  // + d == 0 it still can: 0.006 with d = 2 gives .01.
  if (point + d < 0) {
    text.assign(1, '.').append(static_cast<std::size_t>(d), '0');
  } else if (point + d >= w) {
    return stars;
  } else {
    const Significand s = round_to_field(s0, point + d);
    // Rounding may have carried into a new digit, so the point and the width are checked again:
    // 9.996 with d = 2 becomes 10.00.
    point = static_cast<long long>(s.exponent) + k;
    if (point >= 1) {
      if (point + 1 + d > w) return stars;
      text = digits_from(s, 1, point);
      text.append(1, '.').append(digits_from(s, point + 1, point + d));
      integer_digit = true;
    } else {
      text.assign(1, '.').append(static_cast<std::size_t>(-point), '0').append(digits_from(s, 1, d + point));
    }
  }
  return finish(text, integer_digit, text, negative, w);
}

std::string exponent(const Significand& s0, bool negative, int w, int d, int k) {
  const std::string stars(static_cast<std::size_t>(w), '*');
  // A positive k puts k of the d + 1 digits before the point; a negative one puts -k zeros after
  // it and must leave at least one digit.
  if (k > 0 && k > d + 1) return stars;
  if (k < 0 && k <= -d) return stars;
  if (static_cast<long long>(d) + 1 > w) return stars;  // the mantissa alone is wider
  const Significand s = round_to_field(s0, k > 0 ? d + 1 : d + k);
  // Taken after rounding, since a carry raises the exponent; subtracting k makes up for the
  // shifted point.
  const long long x = static_cast<long long>(s.exponent) - k;
  const long long ax = x < 0 ? -x : x;
  std::string power = x < 0 ? "-" : "+";
  if (ax <= 99) {
    power = "E" + power + static_cast<char>('0' + ax / 10) + static_cast<char>('0' + ax % 10);
  } else if (ax <= 999) {
    // Three exponent digits take the place of the E, so the power part is four characters wide
    // either way.
    power += std::to_string(ax);
  } else {
    return stars;
  }
  std::string mantissa;
  if (k > 0) {
    mantissa = digits_from(s, 1, k);
    mantissa.append(1, '.').append(digits_from(s, k + 1, d + 1));
  } else {
    mantissa.assign(1, '.').append(static_cast<std::size_t>(-k), '0').append(digits_from(s, 1, d + k));
  }
  // Only the mantissa decides the sign; the exponent's digits must not make a zero look non-zero.
  return finish(mantissa + power, k > 0, mantissa, negative, w);
}

}  // namespace

// The sign bit is ignored. Infinities and NaNs are not told apart here, so the caller must handle
// them first.
Expansion expand(std::uint32_t bits) {
  const int biased = static_cast<int>(bits >> 23 & 0xff);
  const u64 fraction = bits & 0x7fffff;
  const u64 m = biased == 0 ? fraction : fraction | 0x800000;
  const int q = biased == 0 ? -149 : biased - 150;  // |value| = m * 2^q
  return expand(m, q);
}

Expansion expand(std::uint64_t m, int q) {
  Expansion x{};
  if (m == 0) return x;

  // m * 2^q = B * 10^q' with B = m * 2^q, q' = 0 (q >= 0) or B = m * 5^-q, q' = q.
  Big b = big(m);
  if (q >= 0) {
    b.shift_left(q);
  } else {
    // 5^27 is the largest power of five in 64 bits, hence the steps of 27.
    int fives = -q;
    for (; fives >= 27; fives -= 27) b.multiply(7'450'580'596'923'828'125ull);  // 5^27
    u64 rest = 1;
    while (fives-- > 0) rest *= 5;
    b.multiply(rest);
  }

  std::array<u64, 8> chunk{};  // 19 decimal digits each, least significant first
  int chunks = 0;
  while (b.used > 0) chunk[chunks++] = b.divide(ten19);
  std::array<std::uint8_t, 8 * 19> all{};
  int n = 0;
  for (int c = chunks - 1; c >= 0; --c) {
    // Each chunk is written with its leading zeros, which count in every chunk but the top one.
    for (int i = 18; i >= 0; --i) {
      all[n + i] = static_cast<std::uint8_t>(chunk[c] % 10);
      chunk[c] /= 10;
    }
    n += 19;
  }
  int lead = 0;
  while (all[lead] == 0) ++lead;
  x.count = n - lead;
  std::copy(all.begin() + lead, all.begin() + n, x.digit.begin());
  // B is 0.d1 d2 ... x 10^count. For 0.5, m = 2^23 and q = -24 give B = 5 x 10^23, 24 digits, so
  // the exponent is 0.
  x.exponent = x.count + (q < 0 ? q : 0);
  return x;
}

Significand round_to_18(const Expansion& x) {
  if (x.count == 0) return {0, 0};
  u64 digits = 0;
  for (int i = 0; i < 18; ++i) digits = digits * 10 + (i < x.count ? x.digit[i] : 0);
  Significand s{digits, x.exponent};
  if (x.count <= 18) return s;
  const int next = x.digit[18];
  const bool beyond =
      std::any_of(x.digit.begin() + 19, x.digit.begin() + x.count, [](std::uint8_t v) { return v != 0; });
  // Nearest, with an exact tie going to the even 18th digit; any non-zero digit beyond the 19th
  // breaks the tie.
  if (next > 5 || (next == 5 && (beyond || digits % 2 == 1))) ++s.digits;
  if (s.digits == ten18) {
    s.digits = ten17;
    ++s.exponent;
  }
  return s;
}

// The bits of the float nearest to digits x 10^exponent, ties to even, from an exact integer
// quotient. For 1 x 10^0, s = 27 and q = 2^27, so top = 0 and the result is 0x3f800000.
std::uint32_t nearest_float_bits(std::uint64_t digits, int exponent) {
  constexpr std::uint32_t infinity = 0x7f800000;
  if (digits == 0 || exponent < -70) return 0;  // below 2^64 x 10^-70, far under 2^-150
  if (exponent > 40) return infinity;           // at least 10^40, beyond 2^128
  Big n = big(digits), d = big(1);
  (exponent >= 0 ? n : d).multiply_by_power_of_ten(exponent >= 0 ? exponent : -exponent);

  // n / d lies in (2^(l - 1), 2^(l + 1)) with l = width(n) - width(d); times
  // 2^s, s = 27 - l, its integer part q has 27 or 28 bits.
  const int s = 27 - (n.width() - d.width());
  if (s >= 0) {
    n.shift_left(s);
  } else {
    d.shift_left(-s);
  }
  // q = floor(n / d) one bit at a time, from 2^27 down; n keeps the remainder.
  d.shift_left(27);
  u64 q = 0;
  // The first 27 halvings of d are exact, as it was shifted left by 27; the last one comes after
  // its final use.
  for (int bit = 27; bit >= 0; --bit) {
    q <<= 1;
    if (n.at_least(d)) {
      n.subtract(d);
      q |= 1;
    }
    d.halve();
  }
  const bool sticky = n.used != 0;  // the value lies strictly above q x 2^-s

  const int width = std::bit_width(q);
  const int top = width - 1 - s;  // the value lies in [2^top, 2^(top + 1))
  if (top > 127) return infinity;
  // A normal float keeps 24 bits, a subnormal one those down to 2^-149.
  const int kept = top >= -126 ? 24 : 150 + top;
  // With kept == 0 the value lies in [2^-150, 2^-149): exactly 2^-150 ties to 0, anything above
  // rounds up to the least subnormal.
  if (kept < 0) return 0;  // below 2^-150, under half the least subnormal
  const int dropped = width - kept;
  u64 m = q >> dropped;
  const u64 rest = q & ((u64{1} << dropped) - 1), half = u64{1} << (dropped - 1);
  if (rest > half || (rest == half && (sticky || (m & 1) != 0))) ++m;
  if (top < -126) return static_cast<std::uint32_t>(m);  // units of 2^-149; 2^23 of them is the least normal
  int e = top;
  // A carry out of 24 bits doubles the power of two, which can push the largest values over to
  // infinity.
  if (m == u64{1} << 24) {
    m >>= 1;
    ++e;
  }
  if (e > 127) return infinity;
  return static_cast<std::uint32_t>(e + 127) << 23 | static_cast<std::uint32_t>(m & 0x7fffff);
}

std::string field(const Significand& s, bool negative, char layout, int width, int decimals, int scale) {
  return layout == 'F' ? fixed(s, negative, width, decimals, scale) : exponent(s, negative, width, decimals, scale);
}

std::string field(std::uint32_t bits, char layout, int width, int decimals, int scale) {
  const std::uint32_t magnitude = bits & 0x7fffffffu;
  const bool sign = (bits >> 31) != 0;
  if (magnitude > 0x7f800000u) return std::string(static_cast<std::size_t>(width), '?');
  if (magnitude == 0x7f800000u) return std::string(static_cast<std::size_t>(width), sign ? '-' : '+');
  const Significand s = round_to_18(expand(magnitude));
  // A negative zero is passed as positive, so that no column is reserved for a sign: F with width
  // 4 and two decimals gives "0.00".
  return field(s, sign && magnitude != 0, layout, width, decimals, scale);
}

}  // namespace reference
