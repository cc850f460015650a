#include "page/scatter_plot.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

#include "page/svg_writer.h"

namespace velkit {

namespace {

constexpr double kWidth = 640;
constexpr double kHeight = 560;
constexpr double kLeft = 84;
constexpr double kRight = 28;
constexpr double kTop = 78;
constexpr double kBottom = 66;
constexpr double kLabelSize = 12;
// DejaVu Sans reaches this far above and below the baseline, in font sizes.
constexpr double kAscent = 0.93;
constexpr double kDescent = 0.26;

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

Paint line_paint(const ReferenceLine& line) {
  Paint paint;
  paint.stroke = "#777";
  paint.stroke_width = 1.2;
  paint.dash = line.dash;
  return paint;
}

// The box of a label of `font_size` pixels drawn from (x, baseline) with `anchor`.
LabelBox text_box(double x, double baseline, double width, double font_size, Anchor anchor) {
  const double left = anchor == Anchor::start ? x
                      : anchor == Anchor::end ? x - width
                                              : x - width / 2;
  return {left, baseline - kAscent * font_size, left + width, baseline + kDescent * font_size};
}

// Draws the reference lines with their labels; returns the labels' boxes.
std::vector<LabelBox> draw_lines(SvgWriter& svg, const Frame& frame, const ScatterPlot& plot) {
  std::vector<LabelBox> boxes;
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
      continue;
    }
    double x = 0, y = 0;
    if (line.kind == ReferenceLine::Kind::horizontal) {
      svg.line(frame.left, frame.py(line.value), frame.right, frame.py(line.value), paint);
      // At the left end: the right end is where a vertical line's label stands.
      label.anchor = Anchor::start;
      x = frame.left + 4;
      y = frame.py(line.value) - 4;
    } else {
      const double at = frame.px(line.value);
      svg.line(at, frame.top, at, frame.bottom, paint);
      // Right of the line, or left of it where the frame ends first.
      const bool left_side = at + 4 + text_width(line.label, label.size) > frame.right;
      label.anchor = left_side ? Anchor::end : Anchor::start;
      x = left_side ? at - 4 : at + 4;
      y = frame.top + 14;
    }
    if (line.label.empty()) continue;
    svg.text(x, y, line.label, label);
    boxes.push_back(text_box(x, y, text_width(line.label, label.size), label.size, label.anchor));
  }
  return boxes;
}

LabelBox grown(const LabelBox& box, double by) {
  return {box.left - by, box.top - by, box.right + by, box.bottom + by};
}

// Point labels go beside their point, in one of eight directions, close or (with a leader line)
// a little farther out. A place is taken only where the label stays inside the frame and
// overlaps no label already placed, no reference line's label and no labelled point; among
// such places the one covering the fewest other markers and crossing the fewest reference lines
// wins. A label with no such place is left out.
class LabelPlacer {
 public:
  LabelPlacer(const Frame& frame, const ScatterPlot& plot, std::vector<LabelBox> fixed)
      : frame_(frame), fixed_(std::move(fixed)) {
    for (const ReferenceLine& line : plot.lines) {
      if (line.kind == ReferenceLine::Kind::horizontal) line_ys_.push_back(frame.py(line.value));
      if (line.kind == ReferenceLine::Kind::vertical) line_xs_.push_back(frame.px(line.value));
    }
    for (const Series& series : plot.series) {
      for (std::size_t i = 0; i < series.x.size(); ++i) {
        if (!std::isfinite(series.x[i]) || !std::isfinite(series.y[i])) continue;
        markers_.push_back(marker_box(frame.px(series.x[i]), frame.py(series.y[i]), series.size));
      }
    }
  }

  static LabelBox marker_box(double x, double y, double size) {
    const double r = size * 1.35;
    return {x - r, y - r, x + r, y + r};
  }

  struct Placement {
    LabelBox box;
    bool leader = false;  // drawn away from the point, joined to it by a line
  };

  std::optional<Placement> place(double x, double y, double size, double width, double height) {
    const LabelBox own = marker_box(x, y, size);
    const double half = size * 1.35;
    std::optional<Placement> best;
    double best_cost = std::numeric_limits<double>::infinity();
    for (int ring = 0; ring < 2; ++ring) {
      // Beside, above or below at d from the centre, diagonally at c across and down: either
      // way clear of the point's own marker by more than the labels' padding.
      const double d = half + 4 + 18 * ring;
      const double c = half + 3 + 13 * ring;
      const double lefts[] = {x + d, x - d - width, x - width / 2, x - width / 2,
                              x + c, x - c - width, x + c,         x - c - width};
      const double tops[] = {y - height / 2, y - height / 2, y - d - height, y + d,
                             y - c - height, y - c - height, y + c,          y + c};
      for (int k = 0; k < 8; ++k) {
        const LabelBox box{lefts[k], tops[k], lefts[k] + width, tops[k] + height};
        if (!allowed(box, own)) continue;
        double cost = 5.0 * ring + 0.01 * k;
        for (double line_x : line_xs_) cost += box.left < line_x && line_x < box.right ? 3 : 0;
        for (double line_y : line_ys_) cost += box.top < line_y && line_y < box.bottom ? 3 : 0;
        for (const LabelBox& marker : markers_) cost += box.overlaps(marker) ? 1 : 0;
        if (cost < best_cost) {
          best_cost = cost;
          best = Placement{box, ring > 0};
        }
      }
    }
    if (best) {
      placed_.push_back(best->box);
      labelled_points_.push_back(own);
    }
    return best;
  }

 private:
  bool allowed(const LabelBox& box, const LabelBox& own) const {
    if (box.left < frame_.left + 1 || box.right > frame_.right - 1 || box.top < frame_.top + 1 ||
        box.bottom > frame_.bottom - 1)
      return false;
    // A little room between labels, so that two never touch.
    const LabelBox padded = grown(box, 2);
    if (padded.overlaps(own)) return false;
    for (const LabelBox& other : placed_)
      if (padded.overlaps(other)) return false;
    for (const LabelBox& other : fixed_)
      if (padded.overlaps(other)) return false;
    for (const LabelBox& point : labelled_points_)
      if (padded.overlaps(point)) return false;
    return true;
  }

  const Frame& frame_;
  std::vector<LabelBox> fixed_;
  std::vector<double> line_xs_;
  std::vector<double> line_ys_;
  std::vector<LabelBox> markers_;
  std::vector<LabelBox> placed_;
  std::vector<LabelBox> labelled_points_;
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

// Labels go on top of every marker, so that no later series hides one; the most important are
// placed first.
void draw_point_labels(SvgWriter& svg, const Frame& frame, const ScatterPlot& plot,
                       std::vector<LabelBox> fixed, RenderedPlot& rendered) {
  LabelPlacer placer(frame, plot, std::move(fixed));
  TextStyle label;
  label.size = kLabelSize;
  label.halo = "white";
  label.css_class = "point-label";
  Paint leader;
  leader.stroke = "#555";
  leader.stroke_width = 1.0;
  for (const PointLabel& wanted : plot.labels) {
    const bool known =
        wanted.series < plot.series.size() && wanted.point < plot.series[wanted.series].x.size();
    const Series* series = known ? &plot.series[wanted.series] : nullptr;
    const bool drawable =
        series && std::isfinite(series->x[wanted.point]) && std::isfinite(series->y[wanted.point]);
    std::optional<LabelPlacer::Placement> at;
    if (drawable && rendered.labelled.size() < plot.max_labels) {
      const double x = frame.px(series->x[wanted.point]);
      const double y = frame.py(series->y[wanted.point]);
      const double width = text_width(wanted.text, label.size);
      at = placer.place(x, y, series->size, width, (kAscent + kDescent) * label.size);
      if (at && at->leader) {
        // From the marker's edge to the nearest point of the label's box.
        const double to_x = std::clamp(x, at->box.left, at->box.right);
        const double to_y = std::clamp(y, at->box.top, at->box.bottom);
        const double length = std::hypot(to_x - x, to_y - y);
        const double from = series->size + 1;
        if (length > from)
          svg.line(x + (to_x - x) * from / length, y + (to_y - y) * from / length, to_x, to_y,
                   leader);
      }
    }
    if (!at) {
      rendered.unlabelled.push_back(wanted.text);
      continue;
    }
    svg.text(at->box.left, at->box.top + kAscent * label.size, wanted.text, label);
    rendered.labelled.push_back(wanted.text);
    rendered.label_boxes.push_back(at->box);
  }
}

// Above the frame's right end: how many labels were left out; the page names them under the
// plot, and the compound table flags them.
void draw_unlabelled_note(SvgWriter& svg, const Frame& frame, std::size_t count) {
  if (count == 0) return;
  TextStyle note;
  note.size = 12;
  note.fill = "#555";
  note.anchor = Anchor::end;
  svg.text(frame.right, frame.top - 7,
           std::to_string(count) +
               (count == 1 ? " more flagged compound is" : " more flagged compounds are") +
               " not labelled (see the compound table)",
           note);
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

double text_width(const std::string& text, double font_size) {
  // Advance widths of DejaVu Sans, in thousandths of the font size, from the space (32) on.
  static constexpr short kAdvance[95] = {
      318,  401, 460, 838, 636, 950, 780, 275, 390, 390, 500, 838, 318, 361, 318, 337,
      636,  636, 636, 636, 636, 636, 636, 636, 636, 636, 337, 337, 838, 838, 838, 531,
      1000, 684, 686, 698, 770, 632, 575, 775, 752, 295, 295, 656, 557, 863, 748, 787,
      603,  787, 695, 635, 611, 732, 684, 989, 685, 611, 685, 390, 337, 390, 838, 500,
      500,  613, 635, 550, 635, 615, 352, 635, 634, 278, 278, 579, 278, 974, 634, 612,
      635,  635, 411, 521, 392, 634, 592, 818, 592, 592, 525, 636, 337, 636, 838};
  double thousandths = 0;
  for (unsigned char byte : text) {
    if (byte >= 32 && byte < 127)
      thousandths += kAdvance[byte - 32];
    else if ((byte & 0xC0) != 0x80)  // the first byte of a character beyond ASCII
      thousandths += 800;
  }
  return thousandths * font_size / 1000.0;
}

RenderedPlot render_scatter_plot(const ScatterPlot& plot) {
  const Frame frame = make_frame(plot);
  SvgWriter svg(kWidth, kHeight, plot.title);
  RenderedPlot rendered;
  rendered.frame = {frame.left, frame.top, frame.right, frame.bottom};
  draw_axes(svg, frame, plot);
  std::vector<LabelBox> line_labels = draw_lines(svg, frame, plot);
  for (const Series& series : plot.series) draw_series(svg, frame, series);
  draw_point_labels(svg, frame, plot, std::move(line_labels), rendered);
  draw_legend(svg, plot);
  draw_unlabelled_note(svg, frame, rendered.unlabelled.size());
  rendered.svg = svg.document();
  return rendered;
}

std::string render_scatter(const ScatterPlot& plot) { return render_scatter_plot(plot).svg; }

}  // namespace velkit
