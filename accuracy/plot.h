// SPDX-License-Identifier: MIT
// The Hilbert experiment's figures against the order, as an SVG picture:
// text that a browser shows, written by our own code.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace accuracy {

// The figures of one order of the Hilbert experiment.
// Those that can be none (see accuracy/assess.h) are optional.
struct OrderFigures {
  std::int32_t order = 0;
  bool figures = false;            // false: none for this order (singular, not finite)
  double condition = 0.0;          // of the matrix actually stored
  double hilbert_condition = 0.0;  // of the exact Hilbert matrix
  std::optional<double> from_inverse{};
  std::optional<double> componentwise{};
  double backward_error = 0.0;
  std::optional<double> estimated_bound{};
  std::optional<double> guaranteed_bound{};
  std::optional<double> error{};
  double from_ones = 0.0;         // ||x^ - 1||
  std::int32_t least_digits = 0;  // the least correct digits over the components
};

// An SVG document (UTF-8, well-formed XML) plotting every figure and
// condition x u against the order on a logarithmic axis, with a line at 1
// ("no correct digit"), title, axis labels and legend. Orders without
// figures, and values that are 0 or not finite, leave a gap in their line.
std::string plot_svg(std::span<const OrderFigures> orders);

}  // namespace accuracy
