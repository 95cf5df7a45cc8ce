// SPDX-License-Identifier: MIT
// Integer elimination by residues: the system is solved modulo many primes
// below 2^26, in double-precision arithmetic that is exact for such
// residues, and the integers are rebuilt by the Chinese remainder theorem.
#pragma once

#include "accuracy/elimination.h"

namespace accuracy {

// Does for `m` what Elimination does for a matrix of full rank: afterwards
// its leading square block S is d x I and every carried column c is
// d x S^-1 c, d = det S with its sign, which is returned in `determinant`.
// The primes are as many as make their product exceed four times
// Hadamard's bound on d and on every Cramer determinant the carried columns
// become, so the integers rebuilt are the exact ones whatever the primes.
//
// With Denominator::any, d is the one the primes prove first: every
// result then is d S^-1 c for some d != 0, not always det S.
//
// Returns false and leaves `m` as it was when the first prime finds S
// singular (S may be singular, or the prime divide its determinant), or
// when the bound needs more primes than the table holds: the caller then
// eliminates on integers.
bool eliminate_by_residues(const IntegerRows& m, Integer& determinant,
                           Denominator denominator = Denominator::determinant);

namespace detail {
struct ResidueKernels;
// The same with the given kernels (the tests run every set the CPU can).
bool eliminate_by_residues(const IntegerRows& m, Integer& determinant, const ResidueKernels& kernels,
                           Denominator denominator = Denominator::determinant);
}  // namespace detail

}  // namespace accuracy
