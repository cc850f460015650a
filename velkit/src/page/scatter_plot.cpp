#include "page/scatter_plot.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "page/svg_writer.h"

namespace velkit {

namespace {

constexpr double kWidth = 640;
constexpr double kHeight = 560;
constexpr double kLeft = 84;
constexpr double kRight = 28;
constexpr double kTop = 78;
constexpr double kBottom = 66;

struct Range {
  double low = std::numeric_limits<double>::infinity();
  double high = -std::numeric_limits<double>::infinity();
  void add(double value) {
    if (!std::isfinite(value)) return;
    low = std::min(low, value);
    high = std::max(high, value);
  }
};

struct Frame {
  Ticks x_ticks;
  Ticks y_ticks;
  double left = kLeft;
  double right = kWidth - kRight;
  double top = kTop;
  double bottom = kHeight - kBottom;
  double px(double x) const {
    return left + (x - x_ticks.low) / (x_ticks.high - x_ticks.low) * (right - left);
  }
  double py(double y) const {
    return bottom - (y - y_ticks.low) / (y_ticks.high - y_ticks.low) * (bottom - top);
  }
};

Frame make_frame(const ScatterPlot& plot) {
  Range xs;
  Range ys;
  for (const Series& series : plot.series) {
    for (double x : series.x) xs.add(x);
    for (double y : series.y) ys.add(y);
  }
  for (const ReferenceLine& line : plot.lines) {
    if (line.kind == ReferenceLine::Kind::horizontal) ys.add(line.value);
    if (line.kind == ReferenceLine::Kind::vertical) xs.add(line.value);
  }
  if (plot.same_scale) {
    xs.add(ys.low);
    xs.add(ys.high);
    ys = xs;
  }
  if (!std::isfinite(xs.low)) xs.low = xs.high = 0.0;
  if (!std::isfinite(ys.low)) ys.low = ys.high = 0.0;
  // A little room around the data, so that no marker sits on the frame.
  const double x_pad = 0.03 * (xs.high - xs.low);
  const double y_pad = 0.03 * (ys.high - ys.low);
  // Data that are never negative (leverages, most activities) keep their axis at zero or above,
  // and data below a ceiling keep their axis below it.
  auto padded_low = [](double low, double pad) {
    return low >= 0.0 && low - pad < 0.0 ? 0.0 : low - pad;
  };
  auto padded_high = [](double high, double pad, double ceiling) {
    return high <= ceiling && high + pad > ceiling ? ceiling : high + pad;
  };
  Frame frame;
  frame.x_ticks =
      nice_ticks(padded_low(xs.low, x_pad), padded_high(xs.high, x_pad, plot.x_ceiling), 7);
  frame.y_ticks = plot.same_scale ? frame.x_ticks
                                  : nice_ticks(padded_low(ys.low, y_pad),
                                               padded_high(ys.high, y_pad, plot.y_ceiling), 7);
  return frame;
}

void draw_marker(SvgWriter& svg, const Series& series, double x, double y) {
  Paint paint;
  paint.stroke = series.colour;
  paint.stroke_width = 1.4;
  // Filled markers are half transparent, so that a dense cloud still shows where it is densest.
  paint.fill = series.filled ? series.colour : "white";
  paint.fill_opacity = series.filled ? 0.55 : 0.0;
  const double r = series.size;
  switch (series.marker) {
    case Marker::circle:
      svg.circle(x, y, r, paint);
      break;
    case Marker::square:
      svg.rect(x - r * 0.9, y - r * 0.9, r * 1.8, r * 1.8, paint);
      break;
    case Marker::triangle:
      svg.polygon({{x, y - r * 1.25}, {x + r * 1.1, y + r * 0.75}, {x - r * 1.1, y + r * 0.75}},
                  paint);
      break;
    case Marker::diamond:
      svg.polygon({{x, y - r * 1.35}, {x + r, y}, {x, y + r * 1.35}, {x - r, y}}, paint);
      break;
  }
}

void draw_axes(SvgWriter& svg, const Frame& frame, const ScatterPlot& plot) {
  Paint grid;
  grid.stroke = "#e3e3e3";
  Paint axis;
  axis.stroke = "#444";
  TextStyle tick_text;
  tick_text.size = 13;
  for (double x : frame.x_ticks.values) {
    svg.line(frame.px(x), frame.top, frame.px(x), frame.bottom, grid);
    svg.line(frame.px(x), frame.bottom, frame.px(x), frame.bottom + 5, axis);
    tick_text.anchor = Anchor::middle;
    svg.text(frame.px(x), frame.bottom + 19, tick_label(x, frame.x_ticks.decimals), tick_text);
  }
  for (double y : frame.y_ticks.values) {
    svg.line(frame.left, frame.py(y), frame.right, frame.py(y), grid);
    svg.line(frame.left - 5, frame.py(y), frame.left, frame.py(y), axis);
    tick_text.anchor = Anchor::end;
    svg.text(frame.left - 8, frame.py(y) + 4, tick_label(y, frame.y_ticks.decimals), tick_text);
  }
  svg.rect(frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top, axis);
  TextStyle label;
  label.size = 15;
  label.anchor = Anchor::middle;
  svg.text((frame.left + frame.right) / 2, kHeight - 18, plot.x_label, label);
  label.rotate = -90;
  svg.text(22, (frame.top + frame.bottom) / 2, plot.y_label, label);
  TextStyle title;
  title.size = 16;
  title.bold = true;
  title.anchor = Anchor::middle;
  svg.text(kWidth / 2, 26, plot.title, title);
}

// The width of a text in pixels, at about 0.6 of the font size per character (DejaVu Sans).
double text_width(const std::string& text, double font_size) {
  double characters = 0;
  for (unsigned char byte : text) {
    if ((byte & 0xC0) != 0x80) ++characters;  // continuation bytes of UTF-8 do not count
  }
  return 0.6 * font_size * characters;
}

Paint line_paint(const ReferenceLine& line) {
  Paint paint;
  paint.stroke = "#777";
  paint.stroke_width = 1.2;
  paint.dash = line.dash;
  return paint;
}

void draw_lines(SvgWriter& svg, const Frame& frame, const ScatterPlot& plot) {
  TextStyle label;
  label.size = 12;
  label.fill = "#555";
  for (const ReferenceLine& line : plot.lines) {
    const Paint paint = line_paint(line);
    if (line.kind == ReferenceLine::Kind::identity) {
      // Its label is in the legend: any place beside a diagonal line crosses it or the data.
      const double low = std::max(frame.x_ticks.low, frame.y_ticks.low);
      const double high = std::min(frame.x_ticks.high, frame.y_ticks.high);
      svg.line(frame.px(low), frame.py(low), frame.px(high), frame.py(high), paint);
    } else if (line.kind == ReferenceLine::Kind::horizontal) {
      svg.line(frame.left, frame.py(line.value), frame.right, frame.py(line.value), paint);
      // At the left end: the right end is where a vertical line's label stands.
      label.anchor = Anchor::start;
      svg.text(frame.left + 4, frame.py(line.value) - 4, line.label, label);
    } else {
      const double x = frame.px(line.value);
      svg.line(x, frame.top, x, frame.bottom, paint);
      // Right of the line, or left of it where the frame ends first.
      const bool left_side = x + 4 + text_width(line.label, label.size) > frame.right;
      label.anchor = left_side ? Anchor::end : Anchor::start;
      svg.text(left_side ? x - 4 : x + 4, frame.top + 14, line.label, label);
    }
  }
}

struct Box {
  double left, top, right, bottom;
  bool overlaps(const Box& other) const {
    return left < other.right && other.left < right && top < other.bottom && other.top < bottom;
  }
};

// Point labels are placed right, left, above or below their point, wherever they stay inside the
// frame and cross the fewest reference lines, markers and labels already placed.
class LabelPlacer {
 public:
  LabelPlacer(const Frame& frame, const ScatterPlot& plot) : frame_(frame) {
    for (const ReferenceLine& line : plot.lines) {
      if (line.kind == ReferenceLine::Kind::horizontal) line_ys_.push_back(frame.py(line.value));
      if (line.kind == ReferenceLine::Kind::vertical) line_xs_.push_back(frame.px(line.value));
    }
    for (const Series& series : plot.series) {
      for (std::size_t i = 0; i < series.x.size(); ++i) {
        if (!std::isfinite(series.x[i]) || !std::isfinite(series.y[i])) continue;
        const double x = frame.px(series.x[i]);
        const double y = frame.py(series.y[i]);
        const double r = series.size * 1.35;
        markers_.push_back({x - r, y - r, x + r, y + r});
      }
    }
  }

  // The anchor point and alignment of a label of `width` x `height` pixels beside the marker of
  // radius `radius` at (x, y).
  struct Placement {
    double x, y;
    Anchor anchor;
  };
  Placement place(double x, double y, double radius, double width, double height) {
    const double gap = radius + 3;
    const Placement candidates[] = {
        {x + gap, y + height / 2 - 2, Anchor::start},
        {x - gap, y + height / 2 - 2, Anchor::end},
        {x, y - gap - 2, Anchor::middle},
        {x, y + gap + height - 2, Anchor::middle},
    };
    Placement best = candidates[0];
    Box best_box{};
    double best_cost = std::numeric_limits<double>::infinity();
    for (const Placement& candidate : candidates) {
      const double left = candidate.anchor == Anchor::start ? candidate.x
                          : candidate.anchor == Anchor::end ? candidate.x - width
                                                            : candidate.x - width / 2;
      const Box box{left, candidate.y - height + 2, left + width, candidate.y + 2};
      double cost = 0;
      if (box.left < frame_.left || box.right > frame_.right || box.top < frame_.top ||
          box.bottom > frame_.bottom)
        cost += 1000;
      for (double line_x : line_xs_) cost += box.left < line_x && line_x < box.right ? 10 : 0;
      for (double line_y : line_ys_) cost += box.top < line_y && line_y < box.bottom ? 10 : 0;
      for (const Box& label : labels_) cost += box.overlaps(label) ? 100 : 0;
      for (const Box& marker : markers_) cost += box.overlaps(marker) ? 1 : 0;
      if (cost < best_cost) {
        best_cost = cost;
        best = candidate;
        best_box = box;
      }
    }
    labels_.push_back(best_box);
    return best;
  }

 private:
  const Frame& frame_;
  std::vector<double> line_xs_;
  std::vector<double> line_ys_;
  std::vector<Box> markers_;
  std::vector<Box> labels_;
};

void draw_series(SvgWriter& svg, const Frame& frame, const Series& series) {
  for (std::size_t i = 0; i < series.x.size(); ++i) {
    if (!std::isfinite(series.x[i]) || !std::isfinite(series.y[i])) continue;
    const bool named = i < series.names.size() && !series.names[i].empty();
    if (named) svg.begin_group(series.names[i]);
    draw_marker(svg, series, frame.px(series.x[i]), frame.py(series.y[i]));
    if (named) svg.end_group();
  }
}

// Labels go on top of every marker, so that no later series hides one.
void draw_point_labels(SvgWriter& svg, const Frame& frame, const ScatterPlot& plot) {
  LabelPlacer placer(frame, plot);
  TextStyle label;
  label.size = 12;
  for (const Series& series : plot.series) {
    for (std::size_t i = 0; i < series.x.size() && i < series.labels.size(); ++i) {
      if (series.labels[i].empty()) continue;
      if (!std::isfinite(series.x[i]) || !std::isfinite(series.y[i])) continue;
      const LabelPlacer::Placement at =
          placer.place(frame.px(series.x[i]), frame.py(series.y[i]), series.size,
                       text_width(series.labels[i], label.size), label.size);
      label.anchor = at.anchor;
      svg.text(at.x, at.y, series.labels[i], label);
    }
  }
}

void draw_legend(SvgWriter& svg, const ScatterPlot& plot) {
  double x = kLeft + 10;
  const double y = 52;
  TextStyle text;
  text.size = 14;
  // About 7.5 pixels per character of a 14-pixel font.
  auto advance = [](const std::string& label) {
    return 36 + 7.5 * static_cast<double>(label.size());
  };
  for (const Series& series : plot.series) {
    draw_marker(svg, series, x, y - 5);
    svg.text(x + 12, y, series.label, text);
    x += advance(series.label);
  }
  for (const ReferenceLine& line : plot.lines) {
    if (line.kind != ReferenceLine::Kind::identity || line.label.empty()) continue;
    svg.line(x - 6, y - 5, x + 18, y - 5, line_paint(line));
    svg.text(x + 24, y, line.label, text);
    x += advance(line.label) + 12;
  }
}

}  // namespace

std::string render_scatter(const ScatterPlot& plot) {
  const Frame frame = make_frame(plot);
  SvgWriter svg(kWidth, kHeight, plot.title);
  draw_axes(svg, frame, plot);
  draw_lines(svg, frame, plot);
  for (const Series& series : plot.series) draw_series(svg, frame, series);
  draw_point_labels(svg, frame, plot);
  draw_legend(svg, plot);
  return svg.document();
}

}  // namespace velkit
