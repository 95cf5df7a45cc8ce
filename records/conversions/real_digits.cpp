// SPDX-License-Identifier: MIT
#include "records/conversions/real_digits.h"

#include <bit>
#include <charconv>
#include <cstdint>

#include "records/base/bit_cast.h"
#include "records/base/decimal.h"

namespace records {
namespace {

using u32 = std::uint32_t;
using u64 = std::uint64_t;
using u128 = unsigned __int128;

// |value| = significand x 2^exponent with an odd significand (below 2^53),
// or 0 x 2^0. A float widened to double has a significand below 2^24.
struct Binary {
  u64 significand;
  int exponent;
};

Binary binary_of(double value) noexcept {
  const u64 bits = bit_cast<u64>(value) & ~(u64{1} << 63);
  const int biased = static_cast<int>(bits >> 52);
  u64 m = bits & ((u64{1} << 52) - 1);
  int q = -1074;  // subnormal: 0.fraction x 2^-1022
  if (biased != 0) {
    m |= u64{1} << 52;
    q = biased - 1075;
  }
  if (m == 0) return {0, 0};
  const int zeros = std::countr_zero(m);
  return {m >> zeros, q + zeros};
}

// 10^0 ... 10^38, every power of ten below 2^128.
constexpr auto powers_of_ten = [] {
  std::array<u128, 39> p{};
  p[0] = 1;
  for (std::size_t i = 1; i < p.size(); ++i) p[i] = p[i - 1] * 10;
  return p;
}();

constexpr u128 power_of_ten(int n) noexcept { return powers_of_ten[static_cast<std::size_t>(n)]; }

// The digit string of n x 10^(exponent - digits of n): n's digits, then '0'.
// n = 0 gives all '0'.
DigitString digit_string(u64 n, int exponent) noexcept {
  DigitString s;
  s.digits.fill('0');
  if (n != 0) std::to_chars(s.digits.data(), s.digits.data() + DigitString::size, n);
  s.exponent = exponent;
  return s;
}

// --- The exact expansion ----------------------------------------------------
//
// The digits are generated nine at a time with fixed-size big integers of
// 32-bit limbs: the integer part by repeated division by 10^9, the fraction
// by repeated multiplication by 10^9. A double's integer part has at most
// 1024 bits (32 limbs), its fraction at most 1074 (34 limbs).

constexpr u32 billion = 1'000'000'000;

// The first 19 significant digits of an expansion and whether any digit after
// them is non-zero; exponent as in DigitString.
struct Collected {
  std::array<char, 19> digit{};
  int count = 0;
  bool sticky = false;
  int exponent = 0;

  void put(int d) noexcept {
    if (count < static_cast<int>(digit.size())) {
      digit[static_cast<std::size_t>(count++)] = static_cast<char>(d);
    } else if (d != 0) {
      sticky = true;
    }
  }
  // `width` digits of an integer part, leading zeros included.
  void put_integer(u64 n, int width) noexcept {
    char text[20];
    for (int i = width - 1; i >= 0; --i, n /= 10) text[i] = static_cast<char>(n % 10);
    for (int i = 0; i < width; ++i) put(text[i]);
    exponent += width;
  }
  // Nine digits of the fraction; zeros before the first significant digit
  // only lower the exponent.
  void put_fraction(u32 chunk) noexcept {
    char text[9];
    for (int i = 8; i >= 0; --i, chunk /= 10) text[i] = static_cast<char>(chunk % 10);
    for (char d : text) {
      if (count == 0 && d == 0) {
        --exponent;
      } else {
        put(d);
      }
    }
  }
  bool full() const noexcept { return count == static_cast<int>(digit.size()); }
};

// The digits of m x 2^q, q >= 0, an integer of up to 1077 bits.
void expand_integer(u64 m, int q, Collected& c) noexcept {
  std::array<u32, 36> limb{};  // least significant first
  const int word = q / 32;
  const u128 shifted = static_cast<u128>(m) << (q % 32);
  for (int i = 0; i < 3; ++i) limb[static_cast<std::size_t>(word + i)] = static_cast<u32>(shifted >> (32 * i));
  int used = word + 3;
  while (used > 0 && limb[static_cast<std::size_t>(used - 1)] == 0) --used;

  std::array<u32, 40> chunk{};  // base 10^9, least significant first
  int chunks = 0;
  while (used > 0) {
    u64 remainder = 0;
    for (int i = used - 1; i >= 0; --i) {
      const u64 current = remainder << 32 | limb[static_cast<std::size_t>(i)];
      limb[static_cast<std::size_t>(i)] = static_cast<u32>(current / billion);
      remainder = current % billion;
    }
    chunk[static_cast<std::size_t>(chunks++)] = static_cast<u32>(remainder);
    while (used > 0 && limb[static_cast<std::size_t>(used - 1)] == 0) --used;
  }
  const u32 top = chunk[static_cast<std::size_t>(chunks - 1)];
  c.put_integer(top, digit_count(top));
  for (int i = chunks - 2; i >= 0; --i) c.put_integer(chunk[static_cast<std::size_t>(i)], 9);
}

// The digits of f / 2^Q, 0 < f < 2^53, f < 2^Q, Q <= 1074.
void expand_fraction(u64 f, int Q, Collected& c) noexcept {
  // Left-aligned: limb[0] holds the 32 bits right after the binary point.
  std::array<u32, 34> limb{};
  const int n = (Q + 31) / 32;
  const u128 aligned = static_cast<u128>(f) << (32 * n - Q);
  for (int i = 0; i < 3 && n - 1 - i >= 0; ++i)
    limb[static_cast<std::size_t>(n - 1 - i)] = static_cast<u32>(aligned >> (32 * i));
  int end = n;  // limbs from `end` on are zero
  while (end > 0 && !c.full()) {
    u64 carry = 0;
    for (int i = end - 1; i >= 0; --i) {
      const u64 product = static_cast<u64>(limb[static_cast<std::size_t>(i)]) * billion + carry;
      limb[static_cast<std::size_t>(i)] = static_cast<u32>(product);
      carry = product >> 32;
    }
    c.put_fraction(static_cast<u32>(carry));
    while (end > 0 && limb[static_cast<std::size_t>(end - 1)] == 0) --end;
  }
  if (end > 0) c.sticky = true;
}

// --- The fixed-point shortcut -----------------------------------------------
//
// For x = |value| and a power of ten s that brings the field's last digit to
// the units place, x x 10^s = N + t exactly, with N an integer and 0 <= t < 1.
// Under the two-step rounding the field shows N + 1 exactly when the 18-digit
// step leaves more than half a unit: when t > 1/2 + u/2, u = 10^-j being the
// unit of the 18th digit (j = 18 - m, m digits in the field). (t is then also
// never at that tie; the tie cases fall inside the band below.) Sixty-four
// bits of t decide that directly except in a band of width u/2 above 1/2;
// there the exact expansion decides.

// x x 10^s = integer + (fraction + theta) / 2^64, 0 <= theta < 1.
struct Scaled {
  u64 integer;
  u64 fraction;
};

// Computes the product with 128-bit integers; false when it does not fit.
bool scale(Binary x, int s, Scaled& out) noexcept {
  if (s >= 0) {
    if (s > 38) return false;
    u128 a = 0;
    if (__builtin_mul_overflow(static_cast<u128>(x.significand), power_of_ten(s), &a)) return false;
    if (x.exponent >= 0) {
      if (x.exponent >= 64 || (a >> (64 - x.exponent)) != 0) return false;
      out = {static_cast<u64>(a << x.exponent), 0};
      return true;
    }
    const int shift = -x.exponent;
    if (shift >= 128) {
      out = {0, shift - 64 < 128 ? static_cast<u64>(a >> (shift - 64)) : 0};
      return true;
    }
    if ((a >> shift) >> 64 != 0) return false;
    out.integer = static_cast<u64>(a >> shift);
    out.fraction = shift >= 64 ? static_cast<u64>(a >> (shift - 64)) : static_cast<u64>(a << (64 - shift));
    return true;
  }
  if (-s > 19) return false;
  const u64 ten = static_cast<u64>(power_of_ten(-s));
  if (x.exponent >= 0) {
    if (x.exponent + std::bit_width(x.significand) > 128) return false;
    const u128 a = static_cast<u128>(x.significand) << x.exponent;
    const u128 q = a / ten;
    if (q >> 64 != 0) return false;
    out = {static_cast<u64>(q), static_cast<u64>((static_cast<u128>(a % ten) << 64) / ten)};
    return true;
  }
  if (-x.exponent + std::bit_width(ten) > 64) return false;
  const u64 divisor = ten << -x.exponent;
  out = {x.significand / divisor, static_cast<u64>((static_cast<u128>(x.significand % divisor) << 64) / divisor)};
  return true;
}

// 2^(b-1) <= x < 2^b, so 10^(e-1) <= x < 10^(e+1) for e = floor((b-1)
// log10 2) + 1; 78913 / 2^18 is log10(2) to within 2^-22, which gives that
// floor exactly for |b| < 1700.
int exponent_estimate(Binary x) noexcept {
  const int b = x.exponent + std::bit_width(x.significand);
  return ((b - 1) * 78913 >> 18) + 1;
}

enum class Step { stays, up, unsure };

// The field's rounding of N + t when the field keeps `kept` digits (0 ... 16).
Step field_step(u64 fraction, int kept) noexcept {
  constexpr u64 half = u64{1} << 63;
  if (fraction < half) return Step::stays;  // t < 1/2
  // Half a unit of the 18th digit, 10^-j / 2, in 2^-64 of the field's unit,
  // plus one for the truncated fraction: floor(2^63 / 10^j) + 1.
  constexpr auto half_unit = [] {
    std::array<u64, 19> h{};
    for (std::size_t j = 0; j < h.size(); ++j) h[j] = static_cast<u64>((u128{1} << 63) / powers_of_ten[j]) + 1;
    return h;
  }();
  if (fraction - half > half_unit[static_cast<std::size_t>(18 - kept)]) return Step::up;
  return Step::unsure;
}

// The field's kept digits have at most this many digits on the shortcut, so
// that the 18-digit step always lies at least two digits below them.
constexpr int shortcut_digits = 16;

bool fixed_shortcut(double value, long long position, DigitString& out) noexcept {
  if (position < 0 || position > 38) return false;
  const Binary x = binary_of(value);
  if (x.significand == 0) return false;
  Scaled v{};
  if (!scale(x, static_cast<int>(position), v)) return false;
  if (v.integer >= static_cast<u64>(power_of_ten(shortcut_digits))) return false;
  const int kept = v.integer == 0 ? 0 : digit_count(v.integer);
  const Step step = field_step(v.fraction, kept);
  if (step == Step::unsure) return false;
  const u64 n = v.integer + (step == Step::up ? 1 : 0);
  const int p = static_cast<int>(position);
  if (n == 0) {
    out = digit_string(0, -p);
  } else {
    out = digit_string(n, digit_count(n) - p);
  }
  return true;
}

bool exponent_shortcut(double value, long long kept, DigitString& out) noexcept {
  if (kept < 1 || kept > shortcut_digits) return false;
  const Binary x = binary_of(value);
  if (x.significand == 0) return false;
  const int m = static_cast<int>(kept);
  int e = exponent_estimate(x);
  Scaled v{};
  if (!scale(x, m - e, v)) return false;
  const u64 top = static_cast<u64>(power_of_ten(m));
  if (v.integer >= top) {  // x >= 10^e: one digit too many, folded into t
    const u64 last = v.integer % 10;
    v.integer /= 10;
    v.fraction = static_cast<u64>(((static_cast<u128>(last) << 64) | v.fraction) / 10);
    ++e;
  }
  const Step step = field_step(v.fraction, m);
  if (step == Step::unsure) return false;
  u64 n = v.integer + (step == Step::up ? 1 : 0);
  if (n == top) {  // carry out of d1
    n /= 10;
    ++e;
  }
  out = digit_string(n, e);
  return true;
}

}  // namespace

int decimal_exponent_estimate(double value) noexcept { return exponent_estimate(binary_of(value)); }

DigitString decimal_digits(double value) noexcept {
  const Binary x = binary_of(value);
  if (x.significand == 0) return digit_string(0, 0);

  Collected c;
  if (x.exponent >= 0) {
    expand_integer(x.significand, x.exponent, c);
  } else {
    const int Q = -x.exponent;
    const u64 integer = Q < 64 ? x.significand >> Q : 0;
    const u64 fraction = Q < 64 ? x.significand & ((u64{1} << Q) - 1) : x.significand;
    if (integer != 0) c.put_integer(integer, digit_count(integer));
    if (fraction != 0) {
      if (c.full()) {
        c.sticky = true;
      } else {
        expand_fraction(fraction, Q, c);
      }
    }
  }

  // Round to 18 digits: the 19th decides, ties to an even 18th.
  DigitString s;
  s.exponent = c.exponent;
  for (int i = 0; i < DigitString::size; ++i)
    s.digits[static_cast<std::size_t>(i)] =
        static_cast<char>('0' + (i < c.count ? c.digit[static_cast<std::size_t>(i)] : 0));
  const int next = c.count > DigitString::size ? c.digit[DigitString::size] : 0;
  const bool odd = (s.digits[DigitString::size - 1] - '0') % 2 == 1;
  if (next > 5 || (next == 5 && (c.sticky || odd))) {
    int i = DigitString::size - 1;
    while (i >= 0 && s.digits[static_cast<std::size_t>(i)] == '9') s.digits[static_cast<std::size_t>(i--)] = '0';
    if (i >= 0) {
      ++s.digits[static_cast<std::size_t>(i)];
    } else {
      s.digits[0] = '1';
      ++s.exponent;
    }
  }
  return s;
}

void round_to_kept(DigitString& s, long long kept) noexcept {
  if (kept < 0 || kept >= DigitString::size) return;
  const auto first = static_cast<int>(kept);
  bool up = s.digits[first] > '5';
  if (s.digits[first] == '5') {
    for (int i = first + 1; i < DigitString::size && !up; ++i) up = s.digits[i] != '0';
  }
  for (int i = first; i < DigitString::size; ++i) s.digits[i] = '0';
  if (!up) return;

  int i = first - 1;
  while (i >= 0 && s.digits[i] == '9') s.digits[i--] = '0';
  if (i >= 0) {
    ++s.digits[i];
  } else {
    s.digits[0] = '1';
    ++s.exponent;
  }
}

DigitString fixed_digits(double value, long long position) noexcept {
  DigitString s;
  if (fixed_shortcut(value, position, s)) return s;
  s = decimal_digits(value);
  const long long kept = s.exponent + position;
  if (kept < 0) return digit_string(0, static_cast<int>(-position));
  round_to_kept(s, kept);
  return s;
}

DigitString exponent_digits(double value, long long kept) noexcept {
  DigitString s;
  if (exponent_shortcut(value, kept, s)) return s;
  s = decimal_digits(value);
  round_to_kept(s, kept);
  return s;
}

}  // namespace records
