// SPDX-License-Identifier: MIT
// The four lanes of NEON (aarch64), with a fused multiply-add of reals.
#pragma once

#include <cstdint>

#include <arm_neon.h>

namespace solver::detail {
namespace {

// The lanes of one instruction set (solver/vectors.h says what each
// operation must do).
template <int W>
struct Vectors;

// Maps the lane operations onto aarch64 intrinsics. Values are held in the compiler's generic
// vector types, which allow plain operators and indexing, and are cast to the NEON types for each
// call without changing a bit.
template <>
struct Vectors<4> {
  static constexpr int width = 4;
  typedef float Reals __attribute__((vector_size(16)));
  typedef std::int32_t Integers __attribute__((vector_size(16)));
  typedef double Doubles __attribute__((vector_size(16)));
  typedef std::int64_t Longs __attribute__((vector_size(16)));

  static void widen(Reals a, Doubles& lo, Doubles& hi) {
    lo = Doubles(vcvt_f64_f32(vget_low_f32(float32x4_t(a))));
    hi = Doubles(vcvt_high_f64_f32(float32x4_t(a)));
  }
  static Reals narrow(Doubles lo, Doubles hi) {
    // The first conversion fills the lower two lanes from lo, and the second keeps them and
    // appends hi above.
    return Reals(vcvt_high_f32_f64(vcvt_f32_f64(float64x2_t(lo)), float64x2_t(hi)));
  }
  static Integers low_words(Doubles lo, Doubles hi) { return Integers(vuzp1q_u32(uint32x4_t(lo), uint32x4_t(hi))); }
  static Integers high_words(Doubles lo, Doubles hi) { return Integers(vuzp2q_u32(uint32x4_t(lo), uint32x4_t(hi))); }
  // The maximum must be unsigned: a set lane is 0xFFFFFFFF, which as a signed -1 would lose to a
  // clear lane's 0.
  static bool any(Integers mask) { return vmaxvq_u32(uint32x4_t(mask)) != 0; }
  static bool differ(Reals a, Reals b) { return any(Integers(a) != Integers(b)); }
  static Doubles difference(Doubles a, Doubles d, Doubles x) {
    // The intrinsic takes the minuend first, then the two factors.
    return Doubles(vfmsq_f64(float64x2_t(a), float64x2_t(d), float64x2_t(x)));
  }
  static Reals larger(Reals a, Reals b) {
    // A NaN in b compares false and so keeps a, where vmaxq_f32 would return the NaN.
    const Integers greater = b > a;
    return Reals((Integers(b) & greater) | (Integers(a) & ~greater));
  }
  static constexpr bool fused = true;
  static Reals fused_difference(Reals a, Reals d, Reals x) {
    return Reals(vfmsq_f32(float32x4_t(a), float32x4_t(d), float32x4_t(x)));
  }
  static Reals fused_sum(Reals a, Reals b, Reals c) {
    // The addend c goes first here.
    return Reals(vfmaq_f32(float32x4_t(c), float32x4_t(a), float32x4_t(b)));
  }
};

}  // namespace
}  // namespace solver::detail
