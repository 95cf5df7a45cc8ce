// SPDX-License-Identifier: MIT
#include "accuracy/json_lines.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <span>

#include "solver/column_major.h"

namespace accuracy {
namespace {

using Kind = Assessment::Kind;

// The shortest decimal that reads back as the same double: the fewest
// significant digits whose correctly rounded %g form strtod returns as v.
// (Not std::to_chars, which some standard libraries lack for doubles.)
std::string shortest_decimal(double v) {
  // The longest %.17g form of a finite double has 24 characters (sign, point, 17 digits, exponent
  // e-308), so 32 hold it with its terminator.
  char text[32];
  // Seventeen significant digits identify any double, so for a finite v the loop breaks with a
  // text that reads back. 0.1 stops at one digit, 1.0 / 3 only at sixteen. A NaN would never
  // compare equal; put_number() keeps it out.
  for (int digits = 1; digits <= 17; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, v);
    if (std::strtod(text, nullptr) == v) break;
  }
  return text;
}

// One object on one line, member by member. Keys and texts are our own
// snake_case words and program names: nothing in them needs escaping.
class Line {
 public:
  // The constructor opens the object and the destructor closes it and ends the line, so
  // put_object() can return early and still leave a complete line.
  explicit Line(std::string& out) : out_(out) { out_ += '{'; }
  ~Line() { out_ += "}\n"; }
  // A copy would append a second "}\n" when destroyed.
  Line(const Line&) = delete;
  Line& operator=(const Line&) = delete;

  void text(std::string_view key, std::string_view value) {
    put_key(key);
    out_ += '"';
    out_ += value;
    out_ += '"';
  }
  void integer(std::string_view key, long long value) {
    put_key(key);
    put_integer(value);
  }
  void boolean(std::string_view key, bool value) {
    put_key(key);
    out_ += value ? "true" : "false";
  }
  void null(std::string_view key) {
    put_key(key);
    out_ += "null";
  }
  // An absent figure and a value that is not finite both become null, because JSON has no spelling
  // for infinity or NaN.
  void number(std::string_view key, Figure value) {
    put_key(key);
    put_number(value);
  }
  // An array of `count` values got by `value(k)`, or of rows of them.
  template <class Value>
  void array(std::string_view key, int count, Value&& value) {
    put_key(key);
    put_array(count, value);
  }
  // A square matrix as an array of `count` rows, each an array of `count` values; `value(i, j)`
  // counts row and column from 0.
  template <class Value>
  void rows(std::string_view key, int count, Value&& value) {
    put_key(key);
    out_ += '[';
    for (int i = 0; i < count; ++i) {
      if (i > 0) out_ += ',';
      put_array(count, [&](int j) { return value(i, j); });
    }
    out_ += ']';
  }

 private:
  // Writes the comma before a member rather than after it, so the last member needs no special
  // treatment. Every public member function must start here.
  void put_key(std::string_view key) {
    if (!first_) out_ += ',';
    first_ = false;
    out_ += '"';
    out_ += key;
    out_ += "\":";
  }
  void put_integer(long long value) {
    char text[24];
    // to_chars writes no terminator; the pointer it returns marks the end of the text. A long long
    // takes at most 20 characters.
    out_.append(text, std::to_chars(text, text + sizeof text, value).ptr);
  }
  void put_number(Figure value) {
    if (!value || !std::isfinite(*value)) {
      out_ += "null";
      return;
    }
    out_ += shortest_decimal(*value);
  }
  void put_value(double v) { put_number(v); }
  // Widening a float is exact, and the text is the shortest for the widened double, not for the
  // float: 0.1f comes out as 0.10000000149011612.
  void put_value(float v) { put_number(double(v)); }
  void put_value(std::int32_t v) { put_integer(v); }
  template <class Value>
  void put_array(int count, Value&& value) {
    out_ += '[';
    for (int k = 0; k < count; ++k) {
      if (k > 0) out_ += ',';
      put_value(value(k));
    }
    out_ += ']';
  }

  std::string& out_;
  bool first_ = true;
};

std::string_view status(Kind kind) {
  switch (kind) {
    case Kind::figures: return "solved";
    case Kind::not_finite: return "not_finite";
    case Kind::exactly_singular: return "exactly_singular";
    case Kind::singular_in_single: return "singular_in_single";
  }
  return "";
}

// The object of constant vector l, or of the inverse for l < 0.
void put_object(std::string& out, const JsonSource& source, const StoredSystem& s, const Assessment& a, int l) {
  // `at` takes rows and columns counted from 1, hence the + 1 where the stored solutions and
  // inverse are read below. The assessment's own arrays have no leading dimension: element i of
  // column l is at l * n + i.
  const solver::ColumnMajor at{s.leading};
  const int n = s.order;
  const bool inverse = l < 0;
  // The inverse has its single figures at index 0 of the per-vector arrays.
  const auto k = std::size_t(inverse ? 0 : l);
  const bool figures = a.kind == Kind::figures;
  // A matrix singular only in single precision still has condition numbers, though no solution to
  // judge.
  const bool conditioned = figures || a.kind == Kind::singular_in_single;
  Line line(out);
  line.text("program", source.program);
  line.integer("system", source.system);
  line.integer("order", n);
  // Vectors are numbered from 1 in the output: l = 0 is written as 1.
  if (inverse) line.null("vector");
  else line.integer("vector", l + 1);
  line.text("status", status(a.kind));
  if (a.kind == Kind::exactly_singular) line.integer("rank", a.rank);
  else line.null("rank");
  // Figure(...) gives the conditional a type that nullopt converts to.
  line.number("condition", conditioned ? Figure(a.condition) : std::nullopt);
  if (source.hilbert) line.number("condition_of_hilbert", source.hilbert->condition);
  line.number("from_inverse", figures ? a.from_inverse : std::nullopt);
  line.number("componentwise_condition", conditioned ? a.componentwise[k] : std::nullopt);
  line.boolean("ill_conditioned", a.ill_conditioned);
  if (inverse) {
    line.number("error", figures ? a.error[0] : std::nullopt);
    line.number("residual", figures ? a.residual : std::nullopt);
  } else {
    // The conditionals evaluate only the chosen branch, so the per-vector arrays are not indexed
    // when there are no figures.
    line.number("backward_error", figures ? Figure(a.backward_error[k]) : std::nullopt);
    line.number("estimated_bound", figures ? a.estimated_bound[k] : std::nullopt);
    line.number("guaranteed_bound", figures ? a.guaranteed_bound[k] : std::nullopt);
    line.number("error", figures ? a.error[k] : std::nullopt);
  }
  if (source.hilbert) line.number("error_from_ones", figures ? Figure(source.hilbert->error_from_ones) : std::nullopt);
  // The same keys appear as for a solved system, with null values, so a reader finds the same
  // members whatever the status.
  if (!figures) {
    line.null(inverse ? "inverse" : "solution");
    line.null(inverse ? "correctly_rounded_inverse" : "correctly_rounded_solution");
    line.null("correct_digits");
    return;
  }
  if (inverse) {
    line.rows("inverse", n, [&](int i, int j) { return s.inverse[at(i + 1, j + 1)]; });
    line.rows("correctly_rounded_inverse", n,
              [&](int i, int j) { return a.correctly_rounded[std::size_t(j * n + i)]; });
    // Both n x n arrays of the assessment lie column by column while rows() asks row by row: with
    // n = 3, element (0, 2) is at 6.
    line.rows("correct_digits", n, [&](int i, int j) { return a.correct_digits[std::size_t(j * n + i)]; });
    return;
  }
  line.array("solution", n, [&](int i) { return s.solutions[at(i + 1, l + 1)]; });
  line.array("correctly_rounded_solution", n, [&](int i) { return a.correctly_rounded[std::size_t(l * n + i)]; });
  line.array("correct_digits", n, [&](int i) { return a.correct_digits[std::size_t(l * n + i)]; });
}

}  // namespace

void append_json_lines(std::string& out, const JsonSource& source, const StoredSystem& system,
                       const Assessment& assessment) {
  // Without constant vectors the inverse is the result and gets the one line; otherwise the
  // inverse is not written at all.
  if (system.vectors == 0) put_object(out, source, system, assessment, -1);
  for (int l = 0; l < system.vectors; ++l) put_object(out, source, system, assessment, l);
}

}  // namespace accuracy
