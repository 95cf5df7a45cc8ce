// SPDX-License-Identifier: MIT
// Fuzz target: one input field under I, F or A, converted directly.
//
// Input: byte 0 chooses the descriptor (I, F or A), byte 1 the F decimals or
// the A item's length, the rest is the field itself (at most 1024 columns).
// Every conversion must end in a value or one of its error numbers, leave the
// item alone when it fails, and agree with a plain reading of the field rules
// kept here as the reference.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "records/conversions/input_fields.h"

namespace {

bool blank(char c) { return c == ' ' || c == '\t'; }
bool digit(char c) { return c >= '0' && c <= '9'; }
bool sign(char c) { return c == '+' || c == '-'; }

std::size_t skip_blanks(std::string_view f, std::size_t at) {
  while (at < f.size() && blank(f[at])) ++at;
  return at;
}

// --- Integer fields ----------------------------------------------------------

struct IntegerResult {
  int error;
  std::int32_t value;
};

IntegerResult reference_integer(std::string_view f) {
  std::size_t at = skip_blanks(f, 0);
  if (at == f.size()) return {0, 0};
  bool negative = false;
  if (sign(f[at])) {
    if (at == f.size() - 1) return {2530, 0};
    negative = f[at++] == '-';
  }
  if (!digit(f[at])) return {2514, 0};
  long long magnitude = 0;
  for (; at < f.size(); ++at) {
    if (digit(f[at])) {
      magnitude = magnitude * 10 + (f[at] - '0');
      if (magnitude > (1LL << 40)) magnitude = 1LL << 40;
    } else if (!blank(f[at])) {
      return {2514, 0};
    }
  }
  long long value = negative ? -magnitude : magnitude;
  if (value < INT32_MIN || value > INT32_MAX) return {2531, 0};
  return {0, std::int32_t(value)};
}

void check_integer(std::string_view field) {
  const std::int32_t untouched = 0x5A5A5A5A;
  std::int32_t value = untouched;
  int error = records::read_integer_field(field, value);
  IntegerResult expected = reference_integer(field);
  FUZZ_CHECK(error == expected.error);
  if (error == 0) FUZZ_CHECK(value == expected.value);
  else FUZZ_CHECK(value == untouched);
}

// --- Real fields ---------------------------------------------------------------

// The outcomes a real field may have. Where the rules leave the reading open,
// more than one is accepted: a field whose number has no digit before its
// exponent (".", "E5", "+.E1") may read as zero or fail with 2519, and a sign
// of the exponent in the field's last column may fail with 2530 or 2519.
struct RealExpectation {
  bool may_succeed = false;
  bool may_fail_2519 = false;
  bool may_fail_2530 = false;
  long double value = 0;  // when it may succeed
};

RealExpectation reference_real(std::string_view f, int decimals) {
  RealExpectation e;
  std::size_t at = skip_blanks(f, 0);
  if (at == f.size()) {
    e.may_succeed = true;
    return e;
  }
  bool negative = false;
  if (sign(f[at])) {
    if (at == f.size() - 1) {
      e.may_fail_2530 = true;
      return e;
    }
    negative = f[at++] == '-';
  }
  std::string digits;  // significant digits, at most 18
  int power = 0;
  bool point = false, any_digit = false;
  for (; at < f.size(); ++at) {
    char c = f[at];
    if (digit(c)) {
      any_digit = true;
      if (digits.empty() && c == '0') {
        if (point) --power;
      } else if (digits.size() < 18) {
        digits += c;
        if (point) --power;
      } else if (!point) {
        ++power;
      }
    } else if (c == '.' && !point) {
      point = true;
    } else if (!blank(c)) {
      break;
    }
  }
  bool exponent = at < f.size();
  if (exponent) {
    char c = f[at];
    bool exponent_negative = false;
    std::size_t sign_at = std::string_view::npos;
    if (c == 'E' || c == 'e' || c == 'D' || c == 'd') {
      at = skip_blanks(f, at + 1);
      if (at < f.size() && sign(f[at])) {
        sign_at = at;
        exponent_negative = f[at++] == '-';
      }
    } else if (sign(c)) {
      sign_at = at;
      exponent_negative = c == '-';
      ++at;
    } else {
      e.may_fail_2519 = true;
      return e;
    }
    long long value = 0;
    bool exponent_digit = false;
    for (; at < f.size(); ++at) {
      if (digit(f[at])) {
        exponent_digit = true;
        value = std::min(value * 10 + (f[at] - '0'), 1LL << 20);
      } else if (!blank(f[at])) {
        e.may_fail_2519 = true;
        return e;
      }
    }
    if (!exponent_digit) {
      e.may_fail_2519 = true;
      e.may_fail_2530 = sign_at == f.size() - 1;
      return e;
    }
    if (value > (exponent_negative ? 32768 : 32767)) {
      e.may_fail_2519 = true;
      return e;
    }
    power += int(exponent_negative ? -value : value);
  }
  if (!point) power -= decimals;
  e.may_succeed = true;
  if (!any_digit && (point || exponent)) e.may_fail_2519 = true;
  std::string text = (negative ? "-" : "") + (digits.empty() ? std::string("0") : digits) + "e" + std::to_string(power);
  e.value = std::strtold(text.c_str(), nullptr);
  return e;
}

// Distance in units of the last place between two floats of the same sign.
std::uint32_t magnitude_bits(float v) {
  std::uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return bits & 0x7FFF'FFFFu;
}

void check_real(std::string_view field, int decimals) {
  const float untouched = -12345.5f;
  float value = untouched;
  int error = records::read_real_field(field, decimals, value);
  RealExpectation expected = reference_real(field, decimals);
  if (error != 0) {
    FUZZ_CHECK((error == 2519 && expected.may_fail_2519) || (error == 2530 && expected.may_fail_2530));
    FUZZ_CHECK(std::memcmp(&value, &untouched, sizeof value) == 0);
    return;
  }
  FUZZ_CHECK(expected.may_succeed);
  // The value of the digits, rounded once to single precision, or its
  // neighbour: the rules compute in extended precision and round again.
  const float nearest = float(expected.value);
  FUZZ_CHECK(std::signbit(value) == std::signbit(nearest));
  const std::uint32_t a = magnitude_bits(value), b = magnitude_bits(nearest);
  FUZZ_CHECK((a > b ? a - b : b - a) <= 1);
}

// --- Character fields ----------------------------------------------------------

void check_text(std::string_view field, std::size_t length) {
  char item[1100];
  std::memset(item, '#', sizeof item);
  records::read_text_field(field, std::span<char>(item, length));
  for (std::size_t i = 0; i < length; ++i) {
    char expected = field.size() >= length ? field[field.size() - length + i] : (i < field.size() ? field[i] : ' ');
    FUZZ_CHECK(item[i] == expected);
  }
  for (std::size_t i = length; i < sizeof item; ++i) FUZZ_CHECK(item[i] == '#');
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  velm::fuzz::prepare_run();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2 || size - 2 > std::size_t(records::max_record_length)) return 0;
  // The field ends where the fuzz input's heap block ends, so that a read
  // beyond it is caught.
  const std::string_view view(reinterpret_cast<const char*>(data + 2), size - 2);
  switch (data[0] % 3) {
    case 0: check_integer(view); break;
    case 1: {
      // Mostly few decimals; now and then many, up to the format's limit.
      int decimals = data[1] < 240 ? data[1] % 24 : (data[1] - 240) * 66'666;
      check_real(view, decimals);
      break;
    }
    case 2: check_text(view, data[1] < 250 ? data[1] : 1024 + (data[1] - 250) * 10); break;
  }
  return 0;
}
