// SPDX-License-Identifier: MIT
#include "accuracy/products.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <optional>
#include <tuple>
#include <utility>

#include "accuracy/digits.h"

namespace accuracy {
namespace {

// m x 2^e with |m| < 2^24: a float, or 24 bits of a longer exact value.
struct Piece {
  std::int32_t mantissa = 0;
  int exponent = 0;
};

Piece piece(float f) {
  std::uint32_t bits = 0;
  std::memcpy(&bits, &f, sizeof bits);
  const int field = int((bits >> 23) & 0xffu);
  std::int32_t m = std::int32_t(bits & 0x7fffffu);
  int e = -149;
  if (field != 0) {
    m |= 0x800000;
    e = field - 150;
  }
  return {bits >> 31 ? -m : m, e};
}

// The right operand of a product: element (k, j) as the pieces
// pieces[start[j * rows + k]] to pieces[start[j * rows + k + 1]], all of
// one sign, whose sum is the element; and the least and largest exponent
// of every column's pieces that are not 0. A dense operand (a float
// matrix) has one piece per element instead, 0 for 0, element (k, j) at
// pieces[j * rows + k], and no starts.
struct Right {
  int rows = 0;
  int columns = 0;
  bool dense = false;
  std::vector<Piece> pieces;
  std::vector<std::size_t> start;
  std::vector<int> least;
  std::vector<int> largest;

  // The exponents' range of the pieces from `first` on, column j's.
  void close_column(std::size_t first) {
    least.push_back(INT_MAX);
    largest.push_back(INT_MIN);
    for (std::size_t p = first; p < pieces.size(); ++p) {
      if (pieces[p].mantissa == 0) continue;
      least.back() = std::min(least.back(), pieces[p].exponent);
      largest.back() = std::max(largest.back(), pieces[p].exponent);
    }
  }
};

Right right_of(FloatMatrix A) {
  Right r{A.rows, A.columns, true, {}, {}, {}, {}};
  r.pieces.reserve(std::size_t(A.rows) * std::size_t(A.columns));
  for (int j = 0; j < A.columns; ++j) {
    const std::size_t first = r.pieces.size();
    for (int k = 0; k < A.rows; ++k) r.pieces.push_back(piece(A(k, j)));
    r.close_column(first);
  }
  return r;
}

// Each value cut into 24-bit pieces, the lowest first.
Right right_of(const DyadicMatrix& V) {
  Right r{V.rows, V.columns, false, {}, {}, {}, {}};
  std::vector<std::uint32_t> chunks;
  for (int j = 0; j < V.columns; ++j) {
    const std::size_t first = r.pieces.size();
    for (int k = 0; k < V.rows; ++k) {
      r.start.push_back(r.pieces.size());
      const Dyadic& v = V(k, j);
      if (is_zero(v)) continue;
      chunks.clear();
      export_bits(Integer(abs(v.mantissa)), std::back_inserter(chunks), 24);
      const std::int32_t sign = v.mantissa.sign() < 0 ? -1 : 1;
      int e = int(v.exponent);
      for (auto c = chunks.rbegin(); c != chunks.rend(); ++c, e += 24)
        if (*c != 0) r.pieces.push_back({sign * std::int32_t(*c), e});
    }
    r.close_column(first);
  }
  r.start.push_back(r.pieces.size());
  return r;
}

// What is added to every element of the product: nothing, C, or I; and
// whether every term counts with its magnitude.
struct Form {
  enum class Addend : std::uint8_t { none, matrix, identity } addend = Addend::none;
  std::int32_t product_sign = 1;  // 1: + X V, -1: - X V
  bool magnitudes = false;
  std::optional<FloatMatrix> C;
  bool row_sums = false;  // the row sums of the elements' magnitudes, not the elements
};

// The fixed-point sum of one element: digit l weighs 2^(base + 26 l).
class Accumulator {
 public:
  void start(int base, int top) {
    base_ = base;
    // A product has 48 bits and sits up to 25 bits into its digit; the
    // terms' count adds a few bits more, and the carries a digit.
    digits_.assign(std::size_t((top - base) / digit_bits + 5), 0);
    room_ = 4096;
  }
  // a b 2^e, |a|, |b| < 2^24, e >= base.
  void add(std::int32_t a, std::int32_t b, int e) {
    const int at = e - base_;
    const std::size_t q = std::size_t(at / digit_bits);
    const std::int64_t shifted = std::int64_t(a) << (at % digit_bits);  // below 2^50
    constexpr std::int64_t mask = (std::int64_t(1) << digit_bits) - 1;
    // Both halves stay below 2^50 in magnitude; 2^13 of them below 2^63.
    digits_[q] += (shifted & mask) * b;
    digits_[q + 1] += (shifted >> digit_bits) * b;
    if (--room_ == 0) {
      carry();
      room_ = 4096;
    }
  }
  Dyadic value() { return {integer_from_digits(digits_), long(base_)}; }
  // Adds the magnitude of the sum to `total`, digits of the same weights
  // (as many, from the same base), each below 2^26 from one sum.
  void add_magnitude_to(std::span<std::int64_t> total) {
    take_carries(digits_);
    for (std::size_t l = 0; l < digits_.size(); ++l) total[l] += digits_[l];
  }
  std::size_t size() const { return digits_.size(); }

 private:
  void carry() {
    for (std::size_t l = 0; l + 1 < digits_.size(); ++l) {
      digits_[l + 1] += digits_[l] >> digit_bits;
      digits_[l] &= (std::int64_t(1) << digit_bits) - 1;
    }
  }
  int base_ = 0;
  std::vector<std::int64_t> digits_;
  int room_ = 4096;  // terms until the next carry
};

// sum += sign X(i, :) V(:, j) (magnitudes: |X(i, :)| |V(:, j)|) for a
// dense V: the loop of every product with a float matrix on the right.
template <bool magnitudes>
void add_dense(Accumulator& sum, const Piece* row, const Piece* column, int inner, std::int32_t sign) {
  for (int k = 0; k < inner; ++k) {
    const Piece a = row[k], b = column[k];
    if (a.mantissa == 0 || b.mantissa == 0) continue;
    if constexpr (magnitudes) sum.add(std::abs(a.mantissa), std::abs(b.mantissa), a.exponent + b.exponent);
    else sum.add(sign * a.mantissa, b.mantissa, a.exponent + b.exponent);
  }
}

DyadicMatrix combine(FloatMatrix X, const Right& V, const Form& form) {
  const int rows = X.rows, inner = X.columns, columns = V.columns;
  // X's rows as pieces, with their exponents' range.
  std::vector<Piece> x(std::size_t(rows) * std::size_t(inner));
  std::vector<int> least(std::size_t(rows), INT_MAX), largest(std::size_t(rows), INT_MIN);
  for (int i = 0; i < rows; ++i)
    for (int k = 0; k < inner; ++k) {
      const Piece p = piece(X(i, k));
      x[std::size_t(i) * std::size_t(inner) + std::size_t(k)] = p;
      if (p.mantissa == 0) continue;
      least[std::size_t(i)] = std::min(least[std::size_t(i)], p.exponent);
      largest[std::size_t(i)] = std::max(largest[std::size_t(i)], p.exponent);
    }

  DyadicMatrix out{rows, form.row_sums ? 1 : columns, {}};
  out.elements.reserve(std::size_t(rows) * std::size_t(out.columns));
  Accumulator sum;
  std::vector<std::int64_t> total;  // a row's sum of magnitudes
  for (int i = 0; i < rows; ++i) {
    const Piece* row = x.data() + std::size_t(i) * std::size_t(inner);
    // The exponents' range of element (i, j); for row sums, of the row.
    auto range = [&](int j, Piece addend) {
      const bool products = least[std::size_t(i)] != INT_MAX && V.least[std::size_t(j)] != INT_MAX;
      int base = addend.mantissa != 0 ? addend.exponent : INT_MAX;
      int top = addend.mantissa != 0 ? addend.exponent : INT_MIN;
      if (products) {
        base = std::min(base, least[std::size_t(i)] + V.least[std::size_t(j)]);
        top = std::max(top, largest[std::size_t(i)] + V.largest[std::size_t(j)]);
      }
      return std::pair{base, top};
    };
    auto addend_of = [&](int j) {
      if (form.addend == Form::Addend::matrix) return piece((*form.C)(i, j));
      if (form.addend == Form::Addend::identity && i == j) return Piece{1, 0};
      return Piece{};
    };
    int row_base = INT_MAX, row_top = INT_MIN;
    if (form.row_sums) {
      for (int j = 0; j < columns; ++j) {
        const auto [base, top] = range(j, addend_of(j));
        row_base = std::min(row_base, base);
        row_top = std::max(row_top, top);
      }
      if (row_base == INT_MAX) {
        out.elements.emplace_back();
        continue;
      }
      sum.start(row_base, row_top);
      total.assign(sum.size() + 1, 0);
    }
    for (int j = 0; j < columns; ++j) {
      const Piece addend = addend_of(j);
      const bool products = least[std::size_t(i)] != INT_MAX && V.least[std::size_t(j)] != INT_MAX;
      auto [base, top] = range(j, addend);
      if (base == INT_MAX) {
        if (!form.row_sums) out.elements.emplace_back();
        continue;
      }
      if (form.row_sums) std::tie(base, top) = std::pair{row_base, row_top};
      sum.start(base, top);
      if (addend.mantissa != 0)
        sum.add(form.magnitudes ? std::abs(addend.mantissa) : addend.mantissa, 1, addend.exponent);
      if (products && V.dense) {
        const Piece* column = V.pieces.data() + std::size_t(j) * std::size_t(V.rows);
        if (form.magnitudes) add_dense<true>(sum, row, column, inner, 1);
        else add_dense<false>(sum, row, column, inner, form.product_sign);
      } else if (products) {
        const std::size_t* start = V.start.data() + std::size_t(j) * std::size_t(V.rows);
        for (int k = 0; k < inner; ++k) {
          const Piece a = row[k];
          if (a.mantissa == 0) continue;
          const std::int32_t left = form.magnitudes ? std::abs(a.mantissa) : form.product_sign * a.mantissa;
          for (std::size_t p = start[k]; p < start[k + 1]; ++p) {
            const Piece b = V.pieces[p];
            sum.add(left, form.magnitudes ? std::abs(b.mantissa) : b.mantissa, a.exponent + b.exponent);
          }
        }
      }
      if (form.row_sums) sum.add_magnitude_to(total);
      else out.elements.push_back(sum.value());
    }
    if (form.row_sums) out.elements.push_back({integer_from_digits(total), long(row_base)});
  }
  return out;
}

using Limb = boost::multiprecision::limb_type;
using DoubleLimb = boost::multiprecision::double_limb_type;
constexpr int limb_bits = std::numeric_limits<Limb>::digits;

// sum += a b on magnitudes given by their limbs; sum has room for it. Each
// step's a_i b_j + sum + carry stays below the square of the limb base.
void add_product(std::span<Limb> sum, const Limb* a, unsigned a_size, const Limb* b, unsigned b_size) {
  for (unsigned i = 0; i < a_size; ++i) {
    const DoubleLimb ai = a[i];
    DoubleLimb carry = 0;
    for (unsigned j = 0; j < b_size; ++j) {
      carry += ai * b[j] + sum[i + j];
      sum[i + j] = Limb(carry);
      carry >>= limb_bits;
    }
    for (unsigned k = i + b_size; carry != 0; ++k) {
      carry += sum[k];
      sum[k] = Limb(carry);
      carry >>= limb_bits;
    }
  }
}

}  // namespace

DyadicMatrix exact_product(FloatMatrix X, FloatMatrix A) { return combine(X, right_of(A), {}); }

DyadicMatrix exact_residual(FloatMatrix C, FloatMatrix X, FloatMatrix A) {
  return combine(X, right_of(A), {Form::Addend::matrix, -1, false, C});
}

DyadicMatrix exact_identity_minus_product(FloatMatrix X, FloatMatrix A) {
  return combine(X, right_of(A), {Form::Addend::identity, -1, false, {}});
}

std::vector<Dyadic> identity_minus_product_row_sums(FloatMatrix X, FloatMatrix A) {
  return combine(X, right_of(A), {Form::Addend::identity, -1, false, {}, true}).elements;
}

DyadicMatrix exact_magnitude_sum(FloatMatrix C, FloatMatrix X, FloatMatrix A) {
  return combine(X, right_of(A), {Form::Addend::matrix, 1, true, C});
}

DyadicMatrix exact_product(FloatMatrix X, const DyadicMatrix& V, bool magnitudes) {
  return combine(X, right_of(V), {Form::Addend::none, 1, magnitudes, {}});
}

std::vector<Dyadic> magnitude_row_sums(FloatMatrix M) {
  const DyadicMatrix ones{M.columns, 1, std::vector<Dyadic>(std::size_t(M.columns), Dyadic{1, 0})};
  return combine(M, right_of(ones), {Form::Addend::none, 1, true, {}}).elements;
}

// Each row's magnitudes brought to the least exponent among them and
// added as integers.
std::vector<Dyadic> magnitude_row_sums(const DyadicMatrix& M) {
  std::vector<Dyadic> out(std::size_t(M.rows));
  Integer term;
  for (int i = 0; i < M.rows; ++i) {
    long base = LONG_MAX;
    for (int j = 0; j < M.columns; ++j)
      if (!is_zero(M(i, j))) base = std::min(base, M(i, j).exponent);
    if (base == LONG_MAX) continue;
    Dyadic& sum = out[std::size_t(i)];
    sum.exponent = base;
    for (int j = 0; j < M.columns; ++j) {
      const Dyadic& v = M(i, j);
      if (is_zero(v)) continue;
      term = v.mantissa;
      if (term.sign() < 0) term.backend().negate();
      term <<= unsigned(v.exponent - base);
      sum.mantissa += term;
    }
  }
  return out;
}

namespace {

// Every |v_j| 2^scale[j] as w_j 2^base, w_j whole.
struct ScaledVector {
  long base = LONG_MAX;  // LONG_MAX: v is 0
  std::vector<Integer> w;
};

ScaledVector scaled_vector(std::span<const long> scale, std::span<const Dyadic> v) {
  ScaledVector out;
  for (std::size_t j = 0; j < v.size(); ++j)
    if (!is_zero(v[j])) out.base = std::min(out.base, v[j].exponent + scale[j]);
  if (out.base == LONG_MAX) return out;
  out.w.resize(v.size());
  for (std::size_t j = 0; j < v.size(); ++j)
    if (!is_zero(v[j])) out.w[j] = abs(v[j].mantissa) << unsigned(v[j].exponent + scale[j] - out.base);
  return out;
}

// The rows' sums sum_j |M(i, first + j)| w_j, exactly. Every term is a
// magnitude: a row's sum is added up limb by limb in one buffer long
// enough for the longest product and the carries.
class RowProducts {
 public:
  RowProducts(const IntegerRows& m, int first, const ScaledVector& v) : m_(m), first_(first), v_(v) {
    unsigned longest_a = 1, longest_w = 1;
    for (const Integer& x : v.w) longest_w = std::max(longest_w, x.backend().size());
    for (int i = 0; i < m.rows; ++i)
      for (std::size_t j = 0; j < v.w.size(); ++j)
        longest_a = std::max(longest_a, m(i, first + int(j)).backend().size());
    sum_.resize(longest_a + longest_w + 2);
  }
  Dyadic row(int i) {
    std::fill(sum_.begin(), sum_.end(), 0);
    for (std::size_t j = 0; j < v_.w.size(); ++j) {
      const Integer& a = m_(i, first_ + int(j));
      const Integer& w = v_.w[j];
      if (a.is_zero() || w.is_zero()) continue;
      add_product(sum_, a.backend().limbs(), a.backend().size(), w.backend().limbs(), w.backend().size());
    }
    Integer total;
    auto& b = total.backend();
    b.resize(unsigned(sum_.size()), unsigned(sum_.size()));
    std::copy(sum_.begin(), sum_.end(), b.limbs());
    b.normalize();
    return {std::move(total), v_.base};
  }

 private:
  const IntegerRows& m_;
  int first_;
  const ScaledVector& v_;
  std::vector<Limb> sum_;
};

// fraction x 2^exponent, near a value that is not negative.
struct Approximation {
  double fraction = 0.0;
  long exponent = 0;
};

// |x| from its leading 128 bits or more, within a relative 2^-51: the
// limbs dropped weigh below 2^-64 of it, and the three roundings of the
// double's sums below 2^-53 each.
Approximation approximate(const Integer& x) {
  const auto& b = x.backend();
  if (x.is_zero()) return {};
  unsigned l = b.size();
  double value = 0.0;
  while (l > 0 && (b.size() - l) * unsigned(limb_bits) < 128) {
    --l;
    value = std::ldexp(value, limb_bits) + double(b.limbs()[l]);
  }
  int e = 0;
  const double f = std::frexp(value, &e);
  return {f, long(e) + long(l) * limb_bits};
}

// sum += f 2^e, both not negative; a term below 2^-1000 of the other is
// dropped.
void accumulate(Approximation& sum, double f, long e) {
  if (f == 0.0) return;
  if (sum.fraction == 0.0) {
    sum = {f, e};
    return;
  }
  if (e > sum.exponent) {
    sum.fraction = e - sum.exponent < 1000 ? std::ldexp(sum.fraction, int(sum.exponent - e)) : 0.0;
    sum.exponent = e;
  }
  if (sum.exponent - e < 1000) sum.fraction += std::ldexp(f, int(e - sum.exponent));
}

// fraction in [0.5, 1).
Approximation normalized(Approximation a) {
  int e = 0;
  a.fraction = std::frexp(a.fraction, &e);
  a.exponent += e;
  return a;
}

}  // namespace

std::vector<Dyadic> magnitude_product(const IntegerRows& m, int first, std::span<const long> scale,
                                      std::span<const Dyadic> v) {
  const ScaledVector w = scaled_vector(scale, v);
  std::vector<Dyadic> out(std::size_t(m.rows));
  if (w.base == LONG_MAX) return out;
  RowProducts products(m, first, w);
  for (int i = 0; i < m.rows; ++i) out[std::size_t(i)] = products.row(i);
  return out;
}

// Every row's sum is first approximated in doubles, each term within a
// relative 2^-49 and the n additions adding n 2^-53: within 2^-31 for any
// order below 2^20. Only the rows whose approximation lies within 2^-28 of
// the largest can hold the largest sum; they alone are summed exactly.
Dyadic largest_magnitude_product(const IntegerRows& m, int first, std::span<const long> scale,
                                 std::span<const Dyadic> v) {
  const ScaledVector w = scaled_vector(scale, v);
  if (w.base == LONG_MAX) return {};
  std::vector<Approximation> w_near(w.w.size());
  for (std::size_t j = 0; j < w.w.size(); ++j) w_near[j] = approximate(w.w[j]);
  std::vector<Approximation> sums(std::size_t(m.rows));
  Approximation top;
  for (int i = 0; i < m.rows; ++i) {
    Approximation sum;
    for (std::size_t j = 0; j < w.w.size(); ++j) {
      if (w_near[j].fraction == 0.0) continue;
      const Approximation a = approximate(m(i, first + int(j)));
      accumulate(sum, a.fraction * w_near[j].fraction, a.exponent + w_near[j].exponent);
    }
    sums[std::size_t(i)] = sum.fraction == 0.0 ? sum : normalized(sum);
    const Approximation& s = sums[std::size_t(i)];
    if (s.fraction != 0.0 &&
        (top.fraction == 0.0 || s.exponent > top.exponent || (s.exponent == top.exponent && s.fraction > top.fraction)))
      top = s;
  }
  if (top.fraction == 0.0) return {};
  RowProducts products(m, first, w);
  Dyadic largest;
  for (int i = 0; i < m.rows; ++i) {
    const Approximation& s = sums[std::size_t(i)];
    if (s.fraction == 0.0 || top.exponent - s.exponent > 1) continue;
    if (std::ldexp(s.fraction, int(s.exponent - top.exponent)) < top.fraction * (1.0 - 0x1p-28)) continue;
    largest = max(largest, products.row(i));
  }
  return largest;
}

namespace {

// The least power of two per row that makes row i of A and B whole.
std::vector<long> row_scales(FloatMatrix A, FloatMatrix B) {
  std::vector<long> scale(std::size_t(A.rows), 0);
  for (int i = 0; i < A.rows; ++i) {
    long least = 0;
    bool any = false;
    auto take = [&](float v) {
      if (v == 0.0f) return;
      const long e = exact(v).exponent;
      least = any ? std::min(least, e) : e;
      any = true;
    };
    for (int j = 0; j < A.columns; ++j) take(A(i, j));
    for (int l = 0; l < B.columns; ++l) take(B(i, l));
    scale[std::size_t(i)] = -least;
  }
  return scale;
}

// v x 2^scale, whole by the choice of scale.
Integer whole(float v, long scale) {
  if (v == 0.0f) return 0;
  const Dyadic x = exact(v);
  return x.mantissa << unsigned(x.exponent + scale);
}

}  // namespace

ScaledSystem scaled_system(FloatMatrix A, FloatMatrix B) {
  ScaledSystem e;
  e.n = A.rows;
  e.columns = 2 * e.n + B.columns;
  e.elements.resize(std::size_t(e.n) * std::size_t(e.columns));
  e.scale = row_scales(A, B);
  const IntegerRows m = e.rows();
  for (int i = 0; i < e.n; ++i) {
    const long s = e.scale[std::size_t(i)];
    for (int j = 0; j < e.n; ++j) m(i, j) = whole(A(i, j), s);
    m(i, e.n + i) = 1;
    for (int l = 0; l < B.columns; ++l) m(i, 2 * e.n + l) = whole(B(i, l), s);
  }
  return e;
}

}  // namespace accuracy
