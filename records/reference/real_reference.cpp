// SPDX-License-Identifier: MIT
#include "records/reference/real_reference.h"

#include <algorithm>

namespace reference {
namespace {

using u64 = std::uint64_t;
using u128 = unsigned __int128;

constexpr u64 ten19 = 10'000'000'000'000'000'000ull;
constexpr u64 ten18 = 1'000'000'000'000'000'000ull;
constexpr u64 ten17 = 100'000'000'000'000'000ull;

// Unsigned integer of up to 8 limbs of 64 bits, least significant first.
struct Big {
  std::array<u64, 8> limb{};
  int used = 0;

  void multiply(u64 factor) {
    u64 carry = 0;
    for (int i = 0; i < used; ++i) {
      const u128 product = static_cast<u128>(limb[i]) * factor + carry;
      limb[i] = static_cast<u64>(product);
      carry = static_cast<u64>(product >> 64);
    }
    if (carry != 0) limb[used++] = carry;
  }

  void shift_left(int bits) {
    for (; bits >= 63; bits -= 63) multiply(u64{1} << 63);
    if (bits > 0) multiply(u64{1} << bits);
  }

  // Divides in place and returns the remainder.
  u64 divide(u64 divisor) {
    u64 remainder = 0;
    for (int i = used - 1; i >= 0; --i) {
      const u128 current = (static_cast<u128>(remainder) << 64) | limb[i];
      limb[i] = static_cast<u64>(current / divisor);
      remainder = static_cast<u64>(current % divisor);
    }
    while (used > 0 && limb[used - 1] == 0) --used;
    return remainder;
  }
};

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
  if (!integer_digit && room >= (negative ? 2 : 1)) text.insert(0, 1, '0');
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
  long long point = static_cast<long long>(s0.exponent) + k;
  std::string text;
  bool integer_digit = false;
  if (point + d < 0) {
    text.assign(1, '.').append(static_cast<std::size_t>(d), '0');
  } else if (point + d >= w) {
    return stars;
  } else {
    const Significand s = round_to_field(s0, point + d);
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
  if (k > 0 && k > d + 1) return stars;
  if (k < 0 && k <= -d) return stars;
  if (static_cast<long long>(d) + 1 > w) return stars;  // the mantissa alone is wider
  const Significand s = round_to_field(s0, k > 0 ? d + 1 : d + k);
  const long long x = static_cast<long long>(s.exponent) - k;
  const long long ax = x < 0 ? -x : x;
  std::string power = x < 0 ? "-" : "+";
  if (ax <= 99) {
    power = "E" + power + static_cast<char>('0' + ax / 10) + static_cast<char>('0' + ax % 10);
  } else if (ax <= 999) {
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
  return finish(mantissa + power, k > 0, mantissa, negative, w);
}

}  // namespace

Expansion expand(std::uint32_t bits) {
  Expansion x{};
  const int biased = static_cast<int>(bits >> 23 & 0xff);
  const u64 fraction = bits & 0x7fffff;
  const u64 m = biased == 0 ? fraction : fraction | 0x800000;
  const int q = biased == 0 ? -149 : biased - 150;  // |value| = m * 2^q
  if (m == 0) return x;

  // m * 2^q = B * 10^q' with B = m * 2^q, q' = 0 (q >= 0) or B = m * 5^-q, q' = q.
  Big b;
  b.limb[0] = m;
  b.used = 1;
  if (q >= 0) {
    b.shift_left(q);
  } else {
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
  if (next > 5 || (next == 5 && (beyond || digits % 2 == 1))) ++s.digits;
  if (s.digits == ten18) {
    s.digits = ten17;
    ++s.exponent;
  }
  return s;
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
  return field(s, sign && magnitude != 0, layout, width, decimals, scale);
}

}  // namespace reference
