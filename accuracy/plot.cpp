// SPDX-License-Identifier: MIT
#include "accuracy/plot.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

namespace accuracy {
namespace {

// The picture's geometry, in SVG user units (pixels).
constexpr double width = 960;
constexpr double height = 560;
constexpr double left = 90;  // plot area
constexpr double right = 640;
constexpr double top = 60;
constexpr double bottom = 490;
constexpr double legend_x = 665;
constexpr int decades_per_label = 4;

constexpr double u = 0x1p-24;

// A coordinate rounded to a tenth of a unit: the plot's one rounding, done
// on integers so that the text needs no floating-point formatting.
void put_coordinate(std::string& out, double v) {
  const long long tenths = std::llround(v * 10.0);
  char text[24];
  const long long whole = tenths / 10;
  const int tenth = int(tenths % 10 < 0 ? -(tenths % 10) : tenths % 10);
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

// One series: a value of each order and how it is drawn.
struct Series {
  std::string_view name;
  std::string_view colour;
  std::string_view dash;  // stroke-dasharray, empty for a solid line
  double (*value)(const OrderFigures&);
};

const Series series[] = {
    {"condition number of H(N)", "#7f7f7f", "6 4", [](const OrderFigures& f) { return f.hilbert_condition; }},
    {"condition number, stored matrix", "#1f77b4", "", [](const OrderFigures& f) { return f.condition; }},
    {"condition number \xC3\x97 u", "#1f77b4", "2 3", [](const OrderFigures& f) { return f.condition * u; }},
    {"error bound", "#ff7f0e", "", [](const OrderFigures& f) { return f.error_bound; }},
    {"error", "#d62728", "", [](const OrderFigures& f) { return f.error; }},
    {"error from ones", "#9467bd", "4 2", [](const OrderFigures& f) { return f.from_ones; }},
    {"backward error", "#2ca02c", "", [](const OrderFigures& f) { return f.backward_error; }},
};

bool plottable(double v) { return std::isfinite(v) && v > 0.0; }

// Decades of the vertical axis, whole multiples of decades_per_label that
// hold every value and u.
struct Axis {
  int low = -8;
  int high = 0;
  std::int32_t first = 2;
  std::int32_t last = 3;
  double x(double order) const { return left + (order - first) * (right - left) / double(last - first); }
  double y(double v) const { return bottom - (std::log10(v) - low) * (bottom - top) / double(high - low); }
};

int floor_to_label(double decade) { return int(std::floor(decade / decades_per_label)) * decades_per_label; }
int ceil_to_label(double decade) { return int(std::ceil(decade / decades_per_label)) * decades_per_label; }

Axis axis_for(std::span<const OrderFigures> orders) {
  Axis a;
  double lowest = u;
  double highest = 1.0;
  for (const OrderFigures& f : orders) {
    for (const Series& s : series) {
      if (!f.figures || !plottable(s.value(f))) continue;
      lowest = std::min(lowest, s.value(f));
      highest = std::max(highest, s.value(f));
    }
  }
  a.low = floor_to_label(std::log10(lowest));
  a.high = std::max(ceil_to_label(std::log10(highest)), a.low + decades_per_label);
  if (!orders.empty()) {
    a.first = orders.front().order;
    a.last = std::max(orders.back().order, a.first + 1);
  }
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
  out += style;
  out += "/>\n";
}

void put_axes(std::string& out, const Axis& a) {
  for (int d = a.low; d <= a.high; d += decades_per_label) {
    const double y = a.y(std::pow(10.0, d));
    put_line(out, left, y, right, y, "stroke=\"#e0e0e0\"");
    out += "<text";
    put_attribute(out, "x", left - 8);
    put_attribute(out, "y", y + 4);
    out += " text-anchor=\"end\">10<tspan dy=\"-6\" font-size=\"9\">";
    put_integer(out, d);
    out += "</tspan></text>\n";
  }
  const std::int32_t step = a.last - a.first > 16 ? 2 : 1;
  for (std::int32_t n = a.first; n <= a.last; n += step) {
    const double x = a.x(n);
    put_line(out, x, bottom, x, bottom + 5, "stroke=\"black\"");
    char label[12];
    put_text(out, x, bottom + 18, "middle", {label, std::size_t(std::to_chars(label, label + 12, n).ptr - label)});
  }
  out += "<rect";
  put_attribute(out, "x", left);
  put_attribute(out, "y", top);
  put_attribute(out, "width", right - left);
  put_attribute(out, "height", bottom - top);
  out += " fill=\"none\" stroke=\"black\"/>\n";
  put_text(out, (left + right) / 2, bottom + 42, "middle", "order N");
  out += "<text transform=\"translate(24 ";
  put_coordinate(out, (top + bottom) / 2);
  out += ") rotate(-90)\" text-anchor=\"middle\">value (logarithmic scale)</text>\n";

  // 1: a relative error this large leaves no correct digit; u: single
  // precision's unit roundoff, where a backward-stable solver stays.
  const double one = a.y(1.0);
  put_line(out, left, one, right, one, "stroke=\"black\" stroke-width=\"1.5\"");
  put_text(out, right - 6, one + 18, "end", "1: no correct digit");
  const double unit = a.y(u);
  put_line(out, left, unit, right, unit, "stroke=\"black\" stroke-dasharray=\"1 3\"");
  put_text(out, right - 6, unit + 18, "end", "u = 2<tspan dy=\"-6\" font-size=\"9\">-24</tspan>");
}

void put_series(std::string& out, const Axis& a, const Series& s, std::span<const OrderFigures> orders) {
  const std::string_view style_end = "\" fill=\"none\" stroke-width=\"1.8\"/>\n";
  bool open = false;
  auto close = [&] {
    if (!open) return;
    out += "\" stroke=\"";
    out += s.colour;
    if (!s.dash.empty()) {
      out += "\" stroke-dasharray=\"";
      out += s.dash;
    }
    out += style_end;
    open = false;
  };
  for (const OrderFigures& f : orders) {
    if (!f.figures || !plottable(s.value(f))) {
      close();
      continue;
    }
    out += open ? " " : "<polyline points=\"";
    open = true;
    put_coordinate(out, a.x(f.order));
    out += ',';
    put_coordinate(out, a.y(s.value(f)));
  }
  close();
}

void put_legend(std::string& out) {
  double y = top + 10;
  for (const Series& s : series) {
    std::string style = "stroke=\"" + std::string(s.colour) + "\" stroke-width=\"2.5\"";
    if (!s.dash.empty()) style += " stroke-dasharray=\"" + std::string(s.dash) + "\"";
    put_line(out, legend_x, y, legend_x + 28, y, style);
    put_text(out, legend_x + 36, y + 4, "start", s.name);
    y += 24;
  }
}

}  // namespace

std::string plot_svg(std::span<const OrderFigures> orders) {
  const Axis a = axis_for(orders);
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\"";
  put_attribute(out, "width", width);
  put_attribute(out, "height", height);
  out += " font-family=\"sans-serif\" font-size=\"13\">\n<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
  std::string title = "Hilbert systems of orders ";
  put_integer(title, a.first);
  title += " to ";
  put_integer(title, a.last);
  title += " solved in single precision";
  out += "<title>" + title + "</title>\n";
  put_text(out, width / 2, 30, "middle", title, " font-size=\"17\"");
  put_axes(out, a);
  for (const Series& s : series) put_series(out, a, s, orders);
  put_legend(out);
  out += "</svg>\n";
  return out;
}

}  // namespace accuracy
