// SPDX-License-Identifier: MIT
// The loops of the elimination by residues (residues.cpp), built once for
// every instruction set: residue_kernels.cpp holds the baseline form and
// the choice for the running CPU, residue_kernels_avx2.cpp the same loops
// with four lanes. Each build instantiates the templates with a tag of its
// own, so that no function compiled for one instruction set can stand in
// for another's at link time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace accuracy::detail {

// The most primes an elimination takes (the table in residues.cpp).
inline constexpr std::size_t max_primes = 1024;

// The tag of the baseline build; residue_kernels_avx2.cpp has its own.
struct Baseline;

// A prime p < 2^26 and 1 / p rounded. A residue r stands for r mod p and
// is a whole number in (-p, p), held in a double: products of two stay
// below 2^52, where a double holds every integer.
struct Modulus {
  double p;
  double reciprocal;
};

// A residue of a whole t with |t| < 2^53. Adding and taking away
// 1.5 x 2^52 rounds t / p to a whole number q, the nearest or, when t / p
// lies within 2^-25 of a half, a neighbour; t - q p is exact and within
// p / 2 + 2 of 0. No correction, so no branch in the loops.
template <class Isa>
inline double reduce(double t, Modulus m) {
  constexpr double shift = 0x1.8p52;
  const double q = (t * m.reciprocal + shift) - shift;
  return t - q * m.p;
}

// The residue in [0, p). Choosing the addend, not the sum, leaves no
// addition to be done on one branch alone, which keeps the loops' lanes.
template <class Isa>
inline double least(double r, Modulus m) {
  const double add = r < 0.0 ? m.p : 0.0;
  return r + add;
}

struct ResidueKernels {
  // target[c] = target[c] - factor x pivot[c] mod p for c in [from, to).
  void (*subtract_multiple)(Modulus m, double* target, const double* pivot, double factor, int from, int to);
  // row[c] = row[c] x factor mod p for c in [from, to).
  void (*scale)(Modulus m, double* row, double factor, int from, int to);
  // out[e] = out[e] x 2^26 + digits[e] mod p for e < count (Horner's rule
  // on base-2^26 digits); out[e] = digits[e] mod p when `first`.
  void (*take_digit)(Modulus m, double* out, const double* digits, std::size_t count, bool first);
  // y[e] = residue[e] x factor mod p in [0, p), fraction[e] += y[e] / p,
  // for e < count.
  void (*to_weights)(Modulus m, const double* residue, double factor, std::uint32_t* y, double* fraction,
                     std::size_t count);
  // sum[l] = sum_i y[i x stride] x digits[i x length + l] for l < length,
  // i < count; each product below 2^52, so 4096 of them fit.
  void (*combine)(std::uint64_t* sum, const std::uint32_t* digits, const std::uint32_t* y, std::size_t stride,
                  std::size_t count, std::size_t length);
  // The same for four values at once, y[i x stride + b] for b < 4, into
  // sum[l x 4 + b]: the lanes run across the values.
  void (*combine_four)(std::uint64_t* sum, const std::uint32_t* digits, const std::uint32_t* y, std::size_t stride,
                       std::size_t count, std::size_t length);
};

template <class Isa>
void subtract_multiple(Modulus m, double* __restrict target, const double* __restrict pivot, double factor, int from,
                       int to) {
  for (int c = from; c < to; ++c) target[c] = reduce<Isa>(target[c] - factor * pivot[c], m);
}

template <class Isa>
void scale(Modulus m, double* row, double factor, int from, int to) {
  for (int c = from; c < to; ++c) row[c] = reduce<Isa>(row[c] * factor, m);
}

template <class Isa>
void take_digit(Modulus m, double* __restrict out, const double* __restrict digits, std::size_t count, bool first) {
  if (first) {
    for (std::size_t e = 0; e < count; ++e) out[e] = reduce<Isa>(digits[e], m);
  } else {
    for (std::size_t e = 0; e < count; ++e) out[e] = reduce<Isa>(out[e] * 0x1p26 + digits[e], m);
  }
}

template <class Isa>
void to_weights(Modulus m, const double* __restrict residue, double factor, std::uint32_t* __restrict y,
                double* __restrict fraction, std::size_t count) {
  for (std::size_t e = 0; e < count; ++e) {
    const double v = least<Isa>(reduce<Isa>(residue[e] * factor, m), m);
    y[e] = std::uint32_t(std::int32_t(v));
    fraction[e] += v * m.reciprocal;
  }
}

template <class Isa>
void combine(std::uint64_t* __restrict sum, const std::uint32_t* __restrict digits, const std::uint32_t* __restrict y,
             std::size_t stride, std::size_t count, std::size_t length) {
  for (std::size_t l = 0; l < length; ++l) sum[l] = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint64_t factor = y[i * stride];
    const std::uint32_t* row = digits + i * length;
    for (std::size_t l = 0; l < length; ++l) sum[l] += factor * row[l];
  }
}

template <class Isa>
void combine_four(std::uint64_t* __restrict sum, const std::uint32_t* __restrict digits,
                  const std::uint32_t* __restrict y, std::size_t stride, std::size_t count, std::size_t length) {
  for (std::size_t l = 0; l < 4 * length; ++l) sum[l] = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t* weights = y + i * stride;
    const std::uint32_t* row = digits + i * length;
    for (std::size_t l = 0; l < length; ++l) {
      const std::uint32_t d = row[l];
      for (int b = 0; b < 4; ++b) sum[l * 4 + std::size_t(b)] += std::uint64_t(d) * weights[b];
    }
  }
}

template <class Isa>
constexpr ResidueKernels residue_kernels_for() {
  return {subtract_multiple<Isa>, scale<Isa>, take_digit<Isa>, to_weights<Isa>, combine<Isa>, combine_four<Isa>};
}

// The kernels for the running CPU, and every set that it can run (the
// baseline first), for the tests.
const ResidueKernels& residue_kernels();
std::span<const ResidueKernels* const> runnable_residue_kernels();

}  // namespace accuracy::detail
