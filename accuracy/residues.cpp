// SPDX-License-Identifier: MIT
#include "accuracy/residues.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "accuracy/digits.h"
#include "accuracy/residue_kernels.h"

namespace accuracy {
namespace {

// Residues below 2^26 are held in doubles (residue_kernels.h); integers are
// split into digits of as many bits, so that a digit is a residue too.
static_assert(digit_bits == 26);
constexpr std::int64_t below = std::int64_t(1) << digit_bits;
constexpr int prime_count = int(detail::max_primes);

// The largest prime_count primes below 2^26, largest first: the odd numbers
// of a window below 2^26 sieved by the odd primes below 2^13, whose squares
// exceed every number in it.
constexpr std::array<std::uint32_t, prime_count> make_primes() {
  constexpr int small = 1 << 13;
  constexpr int window = 11000;  // odd numbers below - 1 - 2k, k < window
  std::array<bool, small> small_composite{};
  std::array<bool, window> composite{};
  for (int d = 3; d < small; d += 2) {
    if (small_composite[std::size_t(d)]) continue;
    for (int k = d * d; k < small; k += 2 * d) small_composite[std::size_t(k)] = true;
    // The largest odd multiple of d below 2^26, then every odd multiple under it.
    std::int64_t v = (below - 1) / d * d;
    if (v % 2 == 0) v -= d;
    for (; v > below - 1 - 2 * window; v -= 2 * d) composite[std::size_t((below - 1 - v) / 2)] = true;
  }
  std::array<std::uint32_t, prime_count> primes{};
  int found = 0;
  for (int k = 0; k < window && found < prime_count; ++k)
    if (!composite[std::size_t(k)]) primes[std::size_t(found++)] = std::uint32_t(below - 1 - 2 * k);
  return primes;
}

constexpr std::array<std::uint32_t, prime_count> primes = make_primes();
static_assert(primes[prime_count - 1] > (1u << 25), "the window holds prime_count primes");

// Arithmetic modulo one prime, on residues as the kernels hold them.
struct Field {
  detail::Modulus modulus;
  explicit Field(std::uint32_t prime) : modulus{double(prime), 1.0 / double(prime)} {}
  double p() const { return modulus.p; }
  double reduce(double t) const { return detail::reduce<detail::Baseline>(t, modulus); }
  double multiply(double a, double b) const { return reduce(a * b); }
  double least(double a) const { return detail::least<detail::Baseline>(a, modulus); }
  // a^-1, a not 0 mod p, by Euclid's algorithm.
  double invert(double a) const {
    std::int64_t r0 = std::int64_t(p()), r1 = std::int64_t(least(a)), s0 = 0, s1 = 1;
    while (r1 != 0) {
      const std::int64_t q = r0 / r1;
      r0 = std::exchange(r1, r0 - q * r1);
      s0 = std::exchange(s1, s0 - q * s1);
    }
    return double(s0);
  }
};

using Limb = boost::multiprecision::limb_type;
constexpr int limb_bits = std::numeric_limits<Limb>::digits;

// log2 of a number at least |x|, x != 0, from its two leading limbs.
double log2_above(const Integer& x) {
  const auto& b = x.backend();
  const unsigned size = b.size();
  const Limb* limbs = b.limbs();
  double leading = double(limbs[size - 1]);
  if (size >= 2) leading = std::ldexp(leading, limb_bits) + double(limbs[size - 2]) + 1.0;
  return std::log2(leading * (1.0 + 0x1p-50)) + double(size >= 2 ? (size - 2) * limb_bits : 0);
}

// log2 of Hadamard's bound on d and on every determinant S with one column
// replaced by a carried column: the product over the rows of
// sqrt(||S_i||^2 + max_c c_i^2) (without the carried columns, on d alone).
// Rows that are 0 in S make S singular, which the first prime finds; they
// count nothing here.
double log2_bound(const IntegerRows& m, bool with_carried = true) {
  double total = 0.0;
  std::vector<double> logs;
  for (int i = 0; i < m.rows; ++i) {
    logs.clear();
    double carried = -HUGE_VAL;
    for (int j = 0; j < (with_carried ? m.columns : m.rows); ++j) {
      const Integer& x = m(i, j);
      if (x.is_zero()) continue;
      if (j < m.rows) logs.push_back(log2_above(x));
      else carried = std::max(carried, log2_above(x));
    }
    if (carried > -HUGE_VAL) logs.push_back(carried);
    if (logs.empty()) continue;
    const double largest = *std::max_element(logs.begin(), logs.end());
    double sum = 0.0;
    for (const double l : logs) sum += std::exp2(2.0 * (l - largest));
    total += largest + 0.5 * std::log2(sum * (1.0 + 0x1p-40));
  }
  return total;
}

// The elements of m as base-2^26 digits, digit k of element e at
// k * count + e, each with the sign of its element: what every prime
// reduces.
struct Digits {
  std::size_t count = 0;
  int length = 1;
  std::vector<double> digits;
};

// Digit k of |x|, from its limbs.
std::uint64_t digit(const Integer& x, int k) {
  const auto& b = x.backend();
  const std::size_t bit = std::size_t(k) * digit_bits;
  const std::size_t limb = bit / limb_bits;
  const unsigned offset = unsigned(bit % limb_bits);
  if (limb >= b.size()) return 0;
  std::uint64_t v = std::uint64_t(b.limbs()[limb]) >> offset;
  if (offset + digit_bits > unsigned(limb_bits) && limb + 1 < b.size())
    v |= std::uint64_t(b.limbs()[limb + 1]) << (limb_bits - offset);
  return v & (below - 1);
}

// The columns of m in the order the elimination holds them: the square
// block, then the carried columns by the first row that is not 0 in them.
// An identity carried along comes to lie in order, so that early rows reach
// only a few columns.
std::vector<int> column_order(const IntegerRows& m) {
  std::vector<int> first(std::size_t(m.columns), m.rows);
  for (int j = m.rows; j < m.columns; ++j)
    for (int i = 0; i < m.rows; ++i)
      if (!m(i, j).is_zero()) {
        first[std::size_t(j)] = i;
        break;
      }
  std::vector<int> order(std::size_t(m.columns));
  for (int j = 0; j < m.columns; ++j) order[std::size_t(j)] = j;
  std::stable_sort(order.begin() + m.rows, order.end(),
                   [&](int a, int b) { return first[std::size_t(a)] < first[std::size_t(b)]; });
  return order;
}

// The reach of every row of m held in `order` (see eliminate_modulo).
std::vector<int> reaches(const IntegerRows& m, std::span<const int> order) {
  std::vector<int> reach(std::size_t(m.rows), m.rows);
  for (int i = 0; i < m.rows; ++i)
    for (int k = m.columns; k-- > m.rows;)
      if (!m(i, order[std::size_t(k)]).is_zero()) {
        reach[std::size_t(i)] = k + 1;
        break;
      }
  return reach;
}

Digits split(const IntegerRows& m, std::span<const int> order) {
  Digits d;
  d.count = m.elements.size();
  std::size_t bits = 1;
  for (const Integer& x : m.elements) {
    const auto& b = x.backend();
    const std::size_t top = std::size_t(std::numeric_limits<Limb>::digits - std::countl_zero(b.limbs()[b.size() - 1]));
    if (!x.is_zero()) bits = std::max(bits, (b.size() - 1) * limb_bits + top);
  }
  d.length = int((bits + digit_bits - 1) / digit_bits);
  d.digits.assign(d.count * std::size_t(d.length), 0.0);
  for (std::size_t e = 0; e < d.count; ++e) {
    const std::size_t columns = std::size_t(m.columns);
    const Integer& x = m(int(e / columns), order[e % columns]);
    if (x.is_zero()) continue;
    const double sign = x.sign() < 0 ? -1.0 : 1.0;
    for (int k = 0; k < d.length; ++k) d.digits[std::size_t(k) * d.count + e] = sign * double(digit(x, k));
  }
  return d;
}

// Every element of m modulo f, in the order of the digits, by Horner's rule
// (a residue times 2^26 plus a digit stays below 2^53 in magnitude).
void residues(const detail::ResidueKernels& k, const Field& f, const Digits& d, std::span<double> out) {
  for (int l = d.length; l-- > 0;)
    k.take_digit(f.modulus, out.data(), d.digits.data() + std::size_t(l) * d.count, d.count, l == d.length - 1);
}

// Gauss-Jordan elimination of w (rows x columns, row by row) modulo f,
// each pivot row divided by its pivot: afterwards the leading block is I
// and the carried columns are S^-1 c. `determinant` is det S mod p. False
// when a column has no pivot: p divides det S.
//
// reach[i]: row i is 0 from column reach[i] on (at least rows). A row
// changes only up to the reach of the pivot row and then reaches as far.
//
// With `determinant_only`, a Gaussian elimination of the leading block
// alone, for det S (reach is not read).
bool eliminate_modulo(const detail::ResidueKernels& k, const Field& f, std::span<double> w, int rows, int columns,
                      std::span<int> reach, double& determinant, bool determinant_only = false) {
  determinant = 1.0;
  auto row = [&](int i) { return w.data() + std::size_t(i) * std::size_t(columns); };
  for (int j = 0; j < rows; ++j) {
    int r = j;
    while (r < rows && row(r)[j] == 0.0) ++r;
    if (r == rows) return false;
    double* pivot = row(j);
    if (r != j) {
      std::swap_ranges(pivot + j, pivot + (determinant_only ? rows : columns), row(r) + j);
      if (!determinant_only) std::swap(reach[std::size_t(j)], reach[std::size_t(r)]);
      determinant = -determinant;
    }
    determinant = f.multiply(determinant, pivot[j]);
    const double inverse = f.invert(pivot[j]);
    if (determinant_only) {
      for (int i = j + 1; i < rows; ++i) {
        double* target = row(i);
        if (target[j] != 0.0)
          k.subtract_multiple(f.modulus, target, pivot, f.multiply(target[j], inverse), j + 1, rows);
      }
      continue;
    }
    const int end = reach[std::size_t(j)];
    k.scale(f.modulus, pivot, inverse, j + 1, end);
    pivot[j] = 1.0;
    for (int i = 0; i < rows; ++i) {
      double* target = row(i);
      if (i == j || target[j] == 0.0) continue;
      k.subtract_multiple(f.modulus, target, pivot, target[j], j + 1, end);
      target[j] = 0.0;
      reach[std::size_t(i)] = std::max(reach[std::size_t(i)], end);
    }
  }
  return true;
}

// The Chinese remainder theorem for many values at once: with P the product
// of the primes and M_i = P / p_i, the value x in (-P/2, P/2) with the
// given residues is sum_i y_i M_i - Q P, where y_i = x M_i^-1 mod p_i and Q
// is the whole number nearest to sum_i y_i / p_i (which is Q + x / P).
class Reconstruction {
 public:
  Reconstruction(const detail::ResidueKernels& kernels, std::span<const Field> fields);
  double log2_product() const { return log2_product_; }
  // x / P for value e, within 2^-40 (residues[i * count + e] modulo
  // fields[i]): a value far below P comes out near 0.
  double fraction(std::span<const double> residues, std::size_t count, std::size_t e) const;
  // The magnitudes and signs of every value, in base-2^26 digits, value e
  // at e * length(); |x| < P / 4 is needed for x itself to come out.
  void values(std::span<const double> residues, std::size_t count);
  std::size_t length() const { return length_; }
  std::span<const std::int64_t> magnitude(std::size_t e) const { return {digits_.data() + e * length_, length_}; }
  bool negative(std::size_t e) const { return negative_[e] != 0; }

 private:
  const detail::ResidueKernels& kernels_;
  std::span<const Field> fields_;
  std::vector<double> to_y_;              // M_i^-1 mod p_i
  std::vector<std::uint32_t> product_;    // P in base-2^26 digits
  std::vector<std::uint32_t> cofactors_;  // M_i at i * length
  std::size_t length_ = 0;
  double log2_product_ = 0.0;
  std::vector<std::int64_t> digits_;
  std::vector<unsigned char> negative_;
};

Reconstruction::Reconstruction(const detail::ResidueKernels& kernels, std::span<const Field> fields)
    : kernels_(kernels), fields_(fields) {
  const std::size_t k = fields.size();
  to_y_.resize(k);
  for (std::size_t i = 0; i < k; ++i) {
    double m = 1.0;
    for (std::size_t j = 0; j < k; ++j)
      if (j != i) m = fields[i].multiply(m, fields[i].reduce(fields[j].p()));
    to_y_[i] = fields[i].invert(m);
    log2_product_ += std::log2(fields[i].p());
  }
  // P, one prime at a time; one digit more than it needs, for the sum.
  product_ = {1};
  for (const Field& f : fields) {
    std::uint64_t carry = 0;
    for (std::uint32_t& d : product_) {
      carry += std::uint64_t(d) * std::uint64_t(f.p());
      d = std::uint32_t(carry & (below - 1));
      carry >>= digit_bits;
    }
    for (; carry != 0; carry >>= digit_bits) product_.push_back(std::uint32_t(carry & (below - 1)));
  }
  product_.push_back(0);
  length_ = product_.size();
  // M_i = P / p_i, by long division from the top digit.
  cofactors_.resize(k * length_);
  for (std::size_t i = 0; i < k; ++i) {
    const std::uint64_t p = std::uint64_t(fields[i].p());
    std::uint64_t rest = 0;
    for (std::size_t l = length_; l-- > 0;) {
      rest = (rest << digit_bits) + product_[l];
      cofactors_[i * length_ + l] = std::uint32_t(rest / p);
      rest %= p;
    }
  }
}

double Reconstruction::fraction(std::span<const double> residues, std::size_t count, std::size_t e) const {
  double sum = 0.0;
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    const Field& f = fields_[i];
    sum += f.least(f.multiply(residues[i * count + e], to_y_[i])) * f.modulus.reciprocal;
  }
  return sum - std::nearbyint(sum);
}

void Reconstruction::values(std::span<const double> residues, std::size_t count) {
  const std::size_t k = fields_.size();
  std::vector<std::uint32_t> y(k * count);
  std::vector<double> fraction(count, 0.0);
  for (std::size_t i = 0; i < k; ++i)
    kernels_.to_weights(fields_[i].modulus, residues.data() + i * count, to_y_[i], y.data() + i * count,
                        fraction.data(), count);
  std::vector<std::uint64_t> sum(4 * length_);
  digits_.resize(count * length_);
  negative_.resize(count);
  // Each product is below 2^52, and 1024 of them below 2^62. Four values
  // at a time, then one by one.
  for (std::size_t e = 0; e < count;) {
    const std::size_t lanes = count - e >= 4 ? 4 : 1;
    if (lanes == 4) kernels_.combine_four(sum.data(), cofactors_.data(), y.data() + e, count, k, length_);
    else kernels_.combine(sum.data(), cofactors_.data(), y.data() + e, count, k, length_);
    for (std::size_t b = 0; b < lanes; ++b, ++e) {
      // sum_i y_i / p_i is within 1/4 of Q, and its rounding error far less.
      const std::int64_t q = std::llround(fraction[e]);
      const std::span<std::int64_t> x(digits_.data() + e * length_, length_);
      for (std::size_t l = 0; l < length_; ++l) x[l] = std::int64_t(sum[l * lanes + b]) - q * std::int64_t(product_[l]);
      negative_[e] = take_carries(x);
    }
  }
}

// log2 of a number at least max |m(i, j)| over the columns [from, to).
double log2_largest(const IntegerRows& m, int from, int to) {
  double largest = -HUGE_VAL;
  for (int i = 0; i < m.rows; ++i)
    for (int j = from; j < to; ++j)
      if (!m(i, j).is_zero()) largest = std::max(largest, log2_above(m(i, j)));
  return largest;
}

}  // namespace

bool eliminate_by_residues(const IntegerRows& m, Integer& determinant, Denominator denominator) {
  return detail::eliminate_by_residues(m, determinant, detail::residue_kernels(), denominator);
}

// Primes are taken until Hadamard's bound is reached or the values rebuilt
// from the primes so far are proved right, whichever comes first. The proof:
// with X and d rebuilt, S X - d C is 0 modulo every prime taken, as the
// results modulo each prime are d_p S^-1 C; and no element of it exceeds
// n max|S| max|X| + |d| max|C| in magnitude. Once P exceeds twice that,
// S X = d C holds in the integers, so X = d S^-1 C. The values of an
// ill-conditioned matrix are often far below the bound (order-32 Hilbert:
// 192 bits against 939), and the proof needs only their size.
//
// d is then d_p modulo every prime and S^-1 C times it, but det S only if
// det S < P / 2: the primes that follow find det S alone, by a Gaussian
// elimination of S, up to Hadamard's bound on it; where it is not d, the
// results are rescaled. With Denominator::any the proved d is kept.
bool detail::eliminate_by_residues(const IntegerRows& m, Integer& determinant, const ResidueKernels& kernels,
                                   Denominator denominator) {
  const int n = m.rows;
  const int carried = m.columns - n;
  if (n == 0) {
    determinant = 1;
    return true;
  }
  // x of size at most the bound B is rebuilt when P > 4 B: 2 bits, and 1
  // for the rounding of the logarithms.
  const double needed = log2_bound(m) + 3.0;
  const double needed_for_determinant = log2_bound(m, false) + 3.0;
  const double log2_rows = std::log2(double(n));
  const double largest_s = log2_largest(m, 0, n);
  const double largest_c = log2_largest(m, n, m.columns);
  const std::vector<int> order = column_order(m);
  const std::vector<int> reach = reaches(m, order);
  const Digits digits = split(m, order);
  const std::size_t outputs = std::size_t(n) * std::size_t(carried) + 1;  // d x S^-1 c, then d

  std::vector<Field> fields;
  std::vector<double> results;  // outputs per prime
  results.reserve(std::size_t(needed / 25.0 + 2.0) * outputs);
  std::vector<double> w(m.elements.size());
  std::vector<int> row_reach;
  double log2_product = 0.0;
  std::size_t next = 0;
  std::size_t next_attempt = 2;
  std::optional<Reconstruction> proved;
  while (log2_product < needed) {
    if (next == primes.size()) return false;
    const Field f(primes[next++]);
    residues(kernels, f, digits, w);
    row_reach = reach;
    double d = 0.0;
    if (!eliminate_modulo(kernels, f, w, n, m.columns, row_reach, d)) {
      if (fields.empty()) return false;
      continue;  // p divides det S, which is not 0: another prime
    }
    // d x S^-1 c row by row, the carried columns in the order held.
    const std::size_t at = results.size();
    results.resize(at + outputs);
    for (int i = 0; i < n; ++i) {
      double* row = results.data() + at + std::size_t(i) * std::size_t(carried);
      std::copy_n(w.data() + std::size_t(i) * std::size_t(m.columns) + std::size_t(n), carried, row);
      kernels.scale(f.modulus, row, d, 0, carried);
    }
    results.back() = d;
    fields.push_back(f);
    log2_product += std::log2(f.p() - 1.0);
    if (log2_product >= needed || fields.size() < next_attempt) continue;

    // An attempt at the proof, tried after every quarter more primes, and
    // only once d and the first value look far below P.
    next_attempt = fields.size() + std::max<std::size_t>(1, fields.size() / 4);
    Reconstruction crt(kernels, fields);
    constexpr double small = 0x1p-30;
    if (std::abs(crt.fraction(results, outputs, outputs - 1)) > small ||
        std::abs(crt.fraction(results, outputs, 0)) > small)
      continue;
    crt.values(results, outputs);
    long largest_x = 0;
    for (std::size_t e = 0; e + 1 < outputs; ++e) largest_x = std::max(largest_x, bit_length(crt.magnitude(e)));
    const long size_d = bit_length(crt.magnitude(outputs - 1));
    // log2 of 2 (n max|S| max|X| + |d| max|C|), rounded up.
    const double identity =
        2.0 + std::max(log2_rows + largest_s + double(largest_x), double(size_d) + std::max(largest_c, 0.0));
    if (size_d > 0 && crt.log2_product() > identity + 1.0 && double(largest_x) < crt.log2_product() - 3.0) {
      proved.emplace(std::move(crt));
      break;
    }
  }

  // Every value from its residues, by the bound or by the proof.
  Reconstruction crt = proved ? std::move(*proved) : Reconstruction(kernels, fields);
  if (!proved) crt.values(results, outputs);
  determinant = integer_from_magnitude(crt.magnitude(outputs - 1), crt.negative(outputs - 1));
  std::optional<Integer> exact_determinant;
  if (proved && denominator == Denominator::determinant) {
    // det S from further primes, by a Gaussian elimination of S alone.
    std::vector<Field> all = fields;
    std::vector<double> determinants;
    for (std::size_t i = 0; i < fields.size(); ++i) determinants.push_back(results[i * outputs + outputs - 1]);
    double log2_all = log2_product;
    while (log2_all < needed_for_determinant) {
      if (next == primes.size()) return false;
      const Field f(primes[next++]);
      residues(kernels, f, digits, w);
      double d = 0.0;
      if (!eliminate_modulo(kernels, f, w, n, m.columns, {}, d, true)) continue;
      all.push_back(f);
      determinants.push_back(d);
      log2_all += std::log2(f.p() - 1.0);
    }
    Reconstruction whole(kernels, all);
    whole.values(determinants, 1);
    Integer exact = integer_from_magnitude(whole.magnitude(0), whole.negative(0));
    if (exact != determinant) exact_determinant = std::move(exact);
  }
  for (std::size_t e = 0; e + 1 < outputs; ++e) {
    Integer x = integer_from_magnitude(crt.magnitude(e), crt.negative(e));
    // det S x S^-1 c = (det S / d) x: whole, as det S S^-1 is.
    if (exact_determinant) x = x * *exact_determinant / determinant;
    m(int(e / std::size_t(carried)), order[std::size_t(n) + e % std::size_t(carried)]) = std::move(x);
  }
  if (exact_determinant) determinant = std::move(*exact_determinant);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) m(i, j) = i == j ? determinant : Integer(0);
  return true;
}

}  // namespace accuracy
