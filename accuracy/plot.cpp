// SPDX-License-Identifier: MIT
#include "accuracy/plot.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

namespace accuracy {
namespace {

// Serves both as a reference line of the lower panel and as a value its axis must include.
constexpr double u = 0x1p-24;

// The picture's geometry, in SVG user units (pixels): two panels, one above
// the other, sharing the order axis; each has its legend in a band above it.
constexpr double width = 960;
// Below the lower panel's 790 come the order labels at 808, the axis title at 830 and the two
// lines of notes at 844 and 862.
constexpr double height = 900;
constexpr double left = 100;  // plot areas
constexpr double right = 920;
// Three entries start at 100, 375 and 650, so the last has 270 units up to the right edge of the
// plot area.
constexpr double legend_column = 275;  // width of one legend entry

// SVG's y grows downwards, so top is less than bottom.
struct PanelFrame {
  double legend_top;
  double top;
  double bottom;
};
// The legend bands are sized by their entries, three to a row. Four conditioning entries take rows
// at 62 and 82, above the plot area at 104; the seven of the lower panel take 426, 446 and 466,
// above 490. Another row needs a taller band.
constexpr PanelFrame conditioning_frame{48, 104, 384};
constexpr PanelFrame errors_frame{412, 490, 790};

// A coordinate rounded to a tenth of a unit: the plot's one rounding, done
// on integers so that the text needs no floating-point formatting.
void put_coordinate(std::string& out, double v) {
  // 12.34 becomes 123 tenths and is written 12.3; 12.0 becomes 120 and is written 12.
  const long long tenths = std::llround(v * 10.0);
  char text[24];
  const long long whole = tenths / 10;
  // % takes the sign of its left operand, so the digit is made positive here.
  const int tenth = int(tenths % 10 < 0 ? -(tenths % 10) : tenths % 10);
  // Between -1 and 0 the whole part is 0 and carries no sign: -0.3 gives -3 tenths, whole 0 and
  // digit 3, and needs its minus from here.
  if (tenths < 0 && whole == 0) out += '-';
  out.append(text, std::to_chars(text, text + sizeof text, whole).ptr);
  if (tenth != 0) {
    out += '.';
    out += char('0' + tenth);
  }
}

void put_integer(std::string& out, long long v) {
  char text[24];
  out.append(text, std::to_chars(text, text + sizeof text, v).ptr);
}

enum class Marker : std::uint8_t { circle, square, triangle, diamond, cross, plus };

// One series: a value of each order and how it is drawn. Where two curves
// run together (the guaranteed bound on the error) a wide pale line under
// a thin dark one keeps both visible.
struct Series {
  // Goes into the document as it stands, so it must be valid XML text.
  std::string_view name;
  std::string_view colour;
  std::string_view dash;  // stroke-dasharray, empty for a solid line
  double stroke_width;
  Marker marker;
  bool filled;
  // A plain function pointer, which lambdas without captures convert to. Those that return a plain
  // double member spell out the optional return type to match.
  std::optional<double> (*value)(const OrderFigures&);
};

// The norm signs are UTF-8 bytes. The literals are split before each "A" because a hexadecimal
// escape takes every hexadecimal digit that follows: "\x96A" would be one escape.
constexpr Series conditioning[] = {
    {"exact Hilbert matrix H(N)", "#7f7f7f", "7 4", 1.6, Marker::circle, false,
     [](const OrderFigures& f) -> std::optional<double> { return f.hilbert_condition; }},
    {"stored matrix, \xE2\x80\x96"
     "A\xE2\x80\x96 \xE2\x80\x96"
     "A\xE2\x81\xBB\xC2\xB9\xE2\x80\x96",
     "#1f77b4", "", 1.6, Marker::circle, true,
     [](const OrderFigures& f) -> std::optional<double> { return f.condition; }},
    {"from the computed inverse", "#ff7f0e", "3 3", 1.6, Marker::square, false,
     [](const OrderFigures& f) { return f.from_inverse; }},
    {"componentwise", "#2ca02c", "10 3 2 3", 1.6, Marker::triangle, true,
     [](const OrderFigures& f) { return f.componentwise; }},
};

// Later series are painted over earlier ones, so the wide guaranteed bound must come before the
// thin error line.
constexpr Series errors[] = {
    {"guaranteed bound", "#f4a6a6", "", 5.0, Marker::diamond, false,
     [](const OrderFigures& f) { return f.guaranteed_bound; }},
    {"error", "#b2182b", "", 1.4, Marker::cross, false, [](const OrderFigures& f) { return f.error; }},
    {"estimated bound", "#ff7f0e", "7 4", 1.6, Marker::square, false,
     [](const OrderFigures& f) { return f.estimated_bound; }},
    {"error from ones", "#6a3d9a", "2 3", 1.6, Marker::plus, false,
     [](const OrderFigures& f) -> std::optional<double> { return f.from_ones; }},
    {"backward error (componentwise)", "#2ca02c", "", 1.6, Marker::triangle, true,
     [](const OrderFigures& f) -> std::optional<double> { return f.backward_error; }},
};

// The axis is logarithmic, so zero and negative values have no place on it.
bool plottable(const std::optional<double>& v) { return v && std::isfinite(*v) && *v > 0.0; }

// The order axis and one panel's logarithmic axis, in whole decades.
struct Axis {
  // The defaults for `first` and `last` stay when there are no orders. x() divides by their
  // difference, so `last` must exceed `first`.
  std::int32_t first = 2;
  std::int32_t last = 3;
  PanelFrame frame;
  int low = -8;
  int high = 0;
  int step = 1;  // decades between labels
  // Linear in the order: with orders 2 to 12, order 7 lies at 100 + 5 * 820 / 10 = 510.
  double x(double order) const { return left + (order - first) * (right - left) / double(last - first); }
  // Needs v > 0 and high > low. In the lower panel with decades -8 to 0, v = 1e-4 lies at 790 - 4
  // * 300 / 8 = 640.
  double y(double v) const {
    return frame.bottom - (std::log10(v) - low) * (frame.bottom - frame.top) / double(high - low);
  }
};

// The decades of a panel: every value of its series and of `also`, with
// at most about eight labelled decades.
Axis axis_for(std::span<const OrderFigures> orders, std::span<const Series> series, PanelFrame frame,
              std::span<const double> also) {
  Axis a;
  a.frame = frame;
  // Takes the range from the two ends, so the orders must be ascending. A single order still gets
  // an axis of length 1.
  if (!orders.empty()) {
    a.first = orders.front().order;
    a.last = std::max(orders.back().order, a.first + 1);
  }
  // With an empty `also` the search starts at 1, so the upper panel's axis includes 10^0 whatever
  // its values are.
  double lowest = also.empty() ? 1.0 : also.front();
  double highest = lowest;
  for (double v : also) {
    lowest = std::min(lowest, v);
    highest = std::max(highest, v);
  }
  for (const OrderFigures& f : orders)
    for (const Series& s : series) {
      const std::optional<double> v = s.value(f);
      // The same test as in put_series(): what is drawn has been counted here and lies inside the
      // frame.
      if (!f.figures || !plottable(v)) continue;
      lowest = std::min(lowest, *v);
      highest = std::max(highest, *v);
    }
  const int low = int(std::floor(std::log10(lowest)));
  // Values that all equal one power of ten would give no height; one decade is the least, as y()
  // divides by high - low.
  const int high = std::max(int(std::ceil(std::log10(highest))), low + 1);
  // Takes the first step that cuts the range into at most nine intervals. For decades -8 to 30, a
  // range of 38, steps 1, 2 and 4 give 38, 19 and 10 intervals, and step 5 gives 8. If none
  // suffices, 20 stays.
  for (const int step : {1, 2, 4, 5, 8, 10, 20}) {
    a.step = step;
    if ((high - low + step - 1) / step <= 9) break;
  }
  // Both ends move outwards to multiples of the step. The division is done in doubles because
  // integer division truncates towards 0: -8 / 5 would give -1 and an axis starting at -5, above
  // the lowest value, instead of at -10.
  a.low = int(std::floor(double(low) / a.step)) * a.step;
  a.high = int(std::ceil(double(high) / a.step)) * a.step;
  return a;
}

// ` NAME="V"`, V a coordinate.
void put_attribute(std::string& out, std::string_view name, double v) {
  out += ' ';
  out += name;
  out += "=\"";
  put_coordinate(out, v);
  out += '"';
}

void put_text(std::string& out, double x, double y, std::string_view anchor, std::string_view text,
              std::string_view extra = {}) {
  out += "<text";
  put_attribute(out, "x", x);
  put_attribute(out, "y", y);
  out += " text-anchor=\"";
  out += anchor;
  out += '"';
  // Further attributes as ready markup, which must bring their own leading space.
  out += extra;
  out += '>';
  out += text;  // our own texts: nothing in them needs escaping
  out += "</text>\n";
}

void put_line(std::string& out, double x1, double y1, double x2, double y2, std::string_view style) {
  out += "<line";
  put_attribute(out, "x1", x1);
  put_attribute(out, "y1", y1);
  put_attribute(out, "x2", x2);
  put_attribute(out, "y2", y2);
  out += ' ';
  // Ready attributes without a leading space, unlike the `extra` of put_text().
  out += style;
  out += "/>\n";
}

// Shared by the curve and its legend entry, so that colour and dashes agree.
std::string stroke(const Series& s) {
  std::string style = "stroke=\"" + std::string(s.colour) + "\"";
  if (!s.dash.empty()) style += " stroke-dasharray=\"" + std::string(s.dash) + "\"";
  return style;
}

// A marker centred on (x, y), drawn as a path.
void put_marker(std::string& out, const Series& s, double x, double y) {
  // The circle and square below repeat this radius as text, 3.6 and 7.2 = 2 r; they must change
  // together.
  constexpr double r = 3.6;
  out += "<path d=\"";
  auto point = [&](char command, double px, double py) {
    out += command;
    put_coordinate(out, px);
    out += ' ';
    put_coordinate(out, py);
  };
  switch (s.marker) {
    case Marker::circle:
      point('M', x - r, y);
      // Two half circles, since SVG draws nothing for an arc that ends where it starts.
      out += "a3.6 3.6 0 1 0 7.2 0a3.6 3.6 0 1 0 -7.2 0";
      break;
    case Marker::square:
      point('M', x - r, y - r);
      out += "h7.2v7.2h-7.2Z";
      break;
    case Marker::triangle:
      // Smaller y is higher up, so this is the apex.
      point('M', x, y - r * 1.2);
      point('L', x + r * 1.1, y + r * 0.8);
      point('L', x - r * 1.1, y + r * 0.8);
      out += 'Z';
      break;
    case Marker::diamond:
      point('M', x, y - r * 1.3);
      point('L', x + r * 1.3, y);
      point('L', x, y + r * 1.3);
      point('L', x - r * 1.3, y);
      out += 'Z';
      break;
    case Marker::cross:
      point('M', x - r, y - r);
      point('L', x + r, y + r);
      point('M', x - r, y + r);
      point('L', x + r, y - r);
      break;
    case Marker::plus:
      point('M', x - r, y);
      point('L', x + r, y);
      point('M', x, y - r);
      point('L', x, y + r);
      break;
  }
  const bool open = s.marker == Marker::cross || s.marker == Marker::plus;
  // The width of 5 marks the pale line; its markers take a darker red to stand out from it.
  const std::string_view colour = s.stroke_width > 3 ? std::string_view("#d6604d") : s.colour;
  out += "\" stroke=\"";
  out += colour;
  out += "\" stroke-width=\"1.3\" fill=\"";
  // A white filling hides the line behind a hollow marker.
  out += s.filled && !open ? colour : std::string_view("white");
  // Cross and plus enclose no area to fill. The text ends inside the attribute's quotes, which the
  // next append closes.
  if (open) out += "\" fill-opacity=\"0";
  out += "\"/>\n";
}

// The frame, the decades and the orders of one panel; the order labels and
// the axis title under the lower panel only.
void put_axes(std::string& out, const Axis& a, std::string_view quantity, bool order_labels) {
  for (int d = a.low; d <= a.high; ++d) {
    const double y = a.y(std::pow(10.0, d));
    // a.low is a multiple of the step, so labels fall on multiples too: -10, -5, 0 for step 5. The
    // decades between get a fainter line and no label.
    const bool labelled = (d - a.low) % a.step == 0;
    put_line(out, left, y, right, y, labelled ? "stroke=\"#dcdcdc\"" : "stroke=\"#f0f0f0\"");
    if (!labelled) continue;
    out += "<text";
    put_attribute(out, "x", left - 8);
    put_attribute(out, "y", y + 4);
    // The exponent is a smaller tspan raised by 6 units; being markup around a number, it is put
    // together here rather than by put_text().
    out += " text-anchor=\"end\">10<tspan dy=\"-6\" font-size=\"9\">";
    put_integer(out, d);
    out += "</tspan></text>\n";
  }
  // Every order keeps its tick, but beyond a span of 16 only every second is labelled, so that the
  // numbers do not run together.
  const std::int32_t step = a.last - a.first > 16 ? 2 : 1;
  for (std::int32_t n = a.first; n <= a.last; ++n) {
    const double x = a.x(n);
    put_line(out, x, a.frame.bottom, x, a.frame.bottom + 4, "stroke=\"black\"");
    if (!order_labels || (n - a.first) % step != 0) continue;
    char label[12];
    put_text(out, x, a.frame.bottom + 18, "middle",
             {label, std::size_t(std::to_chars(label, label + 12, n).ptr - label)});
  }
  // Drawn after the grid lines so that it covers their ends.
  out += "<rect";
  put_attribute(out, "x", left);
  put_attribute(out, "y", a.frame.top);
  put_attribute(out, "width", right - left);
  put_attribute(out, "height", a.frame.bottom - a.frame.top);
  out += " fill=\"none\" stroke=\"black\"/>\n";
  if (order_labels) put_text(out, (left + right) / 2, a.frame.bottom + 40, "middle", "order N");
  // Moving first and rotating second turns the text about its own anchor, at half the panel's
  // height.
  out += "<text transform=\"translate(30 ";
  put_coordinate(out, (a.frame.top + a.frame.bottom) / 2);
  out += ") rotate(-90)\" text-anchor=\"middle\">";
  out += quantity;
  out += "</text>\n";
}

void put_series(std::string& out, const Axis& a, const Series& s, std::span<const OrderFigures> orders) {
  bool open = false;
  // Ends the points attribute and adds the style. Does nothing when no polyline is open, so it can
  // be called at every gap and once at the end.
  auto close = [&] {
    if (!open) return;
    out += "\" ";
    out += stroke(s);
    out += " fill=\"none\" stroke-width=\"";
    put_coordinate(out, s.stroke_width);
    out += "\"/>\n";
    open = false;
  };
  for (const OrderFigures& f : orders) {
    const std::optional<double> v = s.value(f);
    // A gap ends the current polyline and the next plottable value starts another. With orders 2
    // to 5 and no value at 4, one line joins 2 and 3, and 5 shows only by its marker.
    if (!f.figures || !plottable(v)) {
      close();
      continue;
    }
    out += open ? " " : "<polyline points=\"";
    open = true;
    put_coordinate(out, a.x(f.order));
    out += ',';
    put_coordinate(out, a.y(*v));
  }
  close();
  // A second pass, so that the markers lie on top of the whole line.
  for (const OrderFigures& f : orders) {
    const std::optional<double> v = s.value(f);
    if (f.figures && plottable(v)) put_marker(out, s, a.x(f.order), a.y(*v));
  }
}

// A reference line across a panel and its legend entry.
struct Reference {
  std::string_view name;
  double value;
  std::string_view style;
};

// Each value must also be among the `lines` of put_panel(), which makes the axis reach it. In the
// second name the last tspan lowers the baseline by the 6 units the exponent raised it.
constexpr Reference references[] = {
    {"1: no correct digit left", 1.0, "stroke=\"black\" stroke-width=\"1.2\""},
    {"u = 2<tspan dy=\"-6\" font-size=\"9\">-24</tspan><tspan dy=\"6\">, unit roundoff</tspan>", u,
     "stroke=\"black\" stroke-dasharray=\"1 3\" stroke-width=\"1.2\""},
};

// Legend entries three to a row in the band above a panel.
struct Legend {
  double top;
  int entry = 0;
  // Entry 4, the fifth, is in column 1 of row 1: x = 375, y = top + 34.
  double x() const { return left + (entry % 3) * legend_column; }
  double y() const { return top + 14 + (entry / 3) * 20; }
  void put(std::string& out, const Series& s) {
    // The sample line is drawn at width 5 for the wide series and 1.8 for the others, with the
    // marker at its middle.
    put_line(out, x(), y(), x() + 34, y(), stroke(s) + " stroke-width=\"" + (s.stroke_width > 3 ? "5" : "1.8") + "\"");
    put_marker(out, s, x() + 17, y());
    put_text(out, x() + 42, y() + 4, "start", s.name);
    ++entry;
  }
  // A reference's style already holds its stroke width, and it has no marker.
  void put(std::string& out, const Reference& r) {
    put_line(out, x(), y(), x() + 34, y(), r.style);
    put_text(out, x() + 42, y() + 4, "start", r.name);
    ++entry;
  }
};

// SVG paints in document order: grid and frame first, then the reference lines, then the curves
// over them. `lower` selects the reference lines as well as the order labels.
void put_panel(std::string& out, std::span<const OrderFigures> orders, std::span<const Series> series,
               const PanelFrame& frame, std::string_view quantity, bool lower) {
  const double lines[] = {1.0, u};
  const Axis a = axis_for(orders, series, frame, lower ? std::span<const double>(lines) : std::span<const double>());
  put_axes(out, a, quantity, lower);
  Legend legend{frame.legend_top};
  if (lower) {
    for (const Reference& r : references) {
      const double y = a.y(r.value);
      put_line(out, left, y, right, y, r.style);
    }
  }
  for (const Series& s : series) put_series(out, a, s, orders);
  for (const Series& s : series) legend.put(out, s);
  if (lower)
    for (const Reference& r : references) legend.put(out, r);
}

}  // namespace

// Builds the document front to back in one string. With no orders it still draws both panels, with
// empty axes.
std::string plot_svg(std::span<const OrderFigures> orders) {
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\"";
  put_attribute(out, "width", width);
  put_attribute(out, "height", height);
  // The white rectangle comes first, as the background for everything after it.
  out += " font-family=\"sans-serif\" font-size=\"13\">\n<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
  std::string title = "Hilbert systems of orders ";
  // The fallbacks 2 and 3 are the defaults of Axis, so title and axis agree when there are no
  // orders.
  put_integer(title, orders.empty() ? 2 : orders.front().order);
  title += " to ";
  put_integer(title, orders.empty() ? 3 : orders.back().order);
  title += " solved in single precision";
  out += "<title>" + title + "</title>\n";
  put_text(out, width / 2, 26, "middle", title, " font-size=\"17\"");
  put_panel(out, orders, conditioning, conditioning_frame, "condition number", false);
  put_panel(out, orders, errors, errors_frame, "relative error", true);
  put_text(out, left, height - 56, "start",
           "Infinity norms throughout. Error, error from ones and both bounds are relative to the computed "
           "solution: \xE2\x80\x96x\xCC\x82 \xE2\x88\x92 x*\xE2\x80\x96 / \xE2\x80\x96x\xCC\x82\xE2\x80\x96.",
           " font-size=\"12\"");
  // A dy shift lasts for the text that follows, so each subscript lowered by 4 is followed by a
  // tspan that raises the line by 4 again.
  put_text(out, left, height - 38, "start",
           "Backward error: componentwise, max<tspan dy=\"4\" font-size=\"9\">i</tspan><tspan dy=\"-4\"> |b "
           "\xE2\x88\x92 A x\xCC\x82|</tspan><tspan dy=\"4\" font-size=\"9\">i</tspan><tspan dy=\"-4\"> / (|A| "
           "|x\xCC\x82| + |b|)</tspan><tspan dy=\"4\" font-size=\"9\">i</tspan><tspan dy=\"-4\">. Condition "
           "numbers: \xE2\x80\x96"
           "A\xE2\x80\x96 \xE2\x80\x96"
           "A\xE2\x81\xBB\xC2\xB9\xE2\x80\x96 and \xE2\x80\x96 |A\xE2\x81\xBB\xC2\xB9| (|A| |x*| + |b|) \xE2\x80\x96 / "
           "\xE2\x80\x96x*\xE2\x80\x96.</tspan>",
           " font-size=\"12\"");
  out += "</svg>\n";
  return out;
}

}  // namespace accuracy
