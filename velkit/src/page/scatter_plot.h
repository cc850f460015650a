// A scatter plot drawn with the SVG writer: axes with round ticks, series told apart by marker
// shape as well as colour, reference lines, a legend above the plot and optional point labels.
#pragma once

#include <cstddef>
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
  std::vector<std::string> names;  // per point, the tooltip (empty: none)
};

// A label wanted beside one point: the point's series and index in it, and the text.
struct PointLabel {
  std::size_t series = 0;
  std::size_t point = 0;
  std::string text;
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
  // The labels wanted, the most important first. At most `max_labels` are drawn, each where it
  // overlaps no other label, no reference line's label and no labelled point; the others are
  // left out, and a note above the frame counts them.
  std::vector<PointLabel> labels;
  std::size_t max_labels = 8;
};

// A label's box in the plot's pixels (y grows downwards).
struct LabelBox {
  double left, top, right, bottom;
  bool overlaps(const LabelBox& other) const {
    return left < other.right && other.left < right && top < other.bottom && other.top < bottom;
  }
};

struct RenderedPlot {
  std::string svg;                      // the complete SVG document
  std::vector<std::string> labelled;    // the texts of the labels drawn, in the order wanted
  std::vector<LabelBox> label_boxes;    // their boxes, in the same order
  std::vector<std::string> unlabelled;  // the texts of the labels left out, in the order wanted
  LabelBox frame{};                     // the plotting area
};

RenderedPlot render_scatter_plot(const ScatterPlot& plot);

// The plot as a complete SVG document.
std::string render_scatter(const ScatterPlot& plot);

// The width in pixels of `text` in DejaVu Sans (the plots' font) of `font_size` pixels: each
// ASCII character's advance from the font's metrics, other characters as a wide letter.
double text_width(const std::string& text, double font_size);

}  // namespace velkit
