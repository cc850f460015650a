// A scatter plot drawn with the SVG writer: axes with round ticks, series told apart by marker
// shape as well as colour, reference lines, a legend above the plot and optional point labels.
#pragma once

#include <limits>
#include <string>
#include <vector>

namespace velkit {

enum class Marker { circle, triangle, square, diamond };

struct Series {
  std::string label;  // in the legend
  Marker marker = Marker::circle;
  std::string colour = "#1f5fa8";
  bool filled = true;
  double size = 4.0;  // marker radius in pixels
  std::vector<double> x;
  std::vector<double> y;
  std::vector<std::string> names;   // per point, the tooltip (empty: none)
  std::vector<std::string> labels;  // per point, text written beside it (empty: none)
};

struct ReferenceLine {
  enum class Kind { horizontal, vertical, identity } kind = Kind::horizontal;
  double value = 0.0;  // y of a horizontal line, x of a vertical one
  std::string label;   // written at its end; the identity line's in the legend
  std::string dash = "6 4";
};

struct ScatterPlot {
  std::string title;
  std::string x_label;
  std::string y_label;
  std::vector<Series> series;
  std::vector<ReferenceLine> lines;
  bool same_scale = false;  // both axes over one range (observed against predicted)
  // The room added around the data stops here (r2 and Q2 never exceed 1).
  double x_ceiling = std::numeric_limits<double>::infinity();
  double y_ceiling = std::numeric_limits<double>::infinity();
};

// The plot as a complete SVG document.
std::string render_scatter(const ScatterPlot& plot);

}  // namespace velkit
