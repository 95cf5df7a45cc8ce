// SPDX-License-Identifier: MIT
// Four lanes of the compiler's generic vectors, for targets with neither
// SSE2 nor NEON (the browser build among them).
#pragma once

#include <cstdint>

namespace solver::detail {
namespace {

// The lanes of one instruction set (solver/vectors.h says what each
// operation must do).
template <int W>
struct Vectors;

template <>
struct Vectors<4> {
  static constexpr int width = 4;
  typedef float Reals __attribute__((vector_size(16)));
  typedef std::int32_t Integers __attribute__((vector_size(16)));
  typedef double Doubles __attribute__((vector_size(16)));
  typedef std::int64_t Longs __attribute__((vector_size(16)));

  typedef float HalfReals __attribute__((vector_size(8)));
  static void widen(Reals a, Doubles& lo, Doubles& hi) {
    lo = __builtin_convertvector(HalfReals{a[0], a[1]}, Doubles);
    hi = __builtin_convertvector(HalfReals{a[2], a[3]}, Doubles);
  }
  static Reals narrow(Doubles lo, Doubles hi) {
    const HalfReals l = __builtin_convertvector(lo, HalfReals);
    const HalfReals h = __builtin_convertvector(hi, HalfReals);
    return Reals{l[0], l[1], h[0], h[1]};
  }
  static Integers low_words(Doubles lo, Doubles hi) {
    return Integers{std::int32_t(Longs(lo)[0]), std::int32_t(Longs(lo)[1]), std::int32_t(Longs(hi)[0]),
                    std::int32_t(Longs(hi)[1])};
  }
  static Integers high_words(Doubles lo, Doubles hi) {
    return Integers{std::int32_t(Longs(lo)[0] >> 32), std::int32_t(Longs(lo)[1] >> 32),
                    std::int32_t(Longs(hi)[0] >> 32), std::int32_t(Longs(hi)[1] >> 32)};
  }
  static bool any(Integers mask) { return (mask[0] | mask[1] | mask[2] | mask[3]) != 0; }
  static bool differ(Reals a, Reals b) { return any(Integers(a) != Integers(b)); }
  static Doubles difference(Doubles a, Doubles d, Doubles x) { return a - d * x; }
  static Reals larger(Reals a, Reals b) {
    const Integers greater = b > a;
    return Reals((Integers(b) & greater) | (Integers(a) & ~greater));
  }
  static constexpr bool fused = false;
};

}  // namespace
}  // namespace solver::detail
