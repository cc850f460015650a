// A small SVG writer: the few shapes and the text a plot needs, every text XML-escaped, and
// axis ticks at round numbers. It builds the document in memory; the caller writes it out.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velkit {

// Text for XML character data and attribute values: & < > " ' escaped, and characters XML does
// not allow (control characters other than tab and line ends) replaced by U+FFFD.
std::string xml_escape(std::string_view text);

// Round tick values covering [low, high], about `wanted` of them, steps of 1, 2 or 5 times a
// power of ten; `decimals` is the number of decimals that prints every tick exactly.
struct Ticks {
  std::vector<double> values;
  double low;   // first tick at or below the data
  double high;  // last tick at or above the data
  int decimals;
};
Ticks nice_ticks(double low, double high, int wanted);

// The number's text with a leading hyphen written as the minus sign of print (U+2212).
std::string with_minus_sign(std::string number);

// A tick value printed with the ticks' decimals and a minus sign ("0.5", "\u22122", "10").
std::string tick_label(double value, int decimals);

struct Paint {
  std::string fill = "none";
  std::string stroke = "none";
  double stroke_width = 1.0;
  std::string dash;  // stroke-dasharray, empty for a solid line
  double fill_opacity = 1.0;
};

enum class Anchor { start, middle, end };

struct TextStyle {
  double size = 12.0;
  Anchor anchor = Anchor::start;
  double rotate = 0.0;  // degrees about the text's anchor point
  bool bold = false;
  std::string fill = "#222";
  std::string halo;       // a stroke of this colour drawn under the letters (empty: none)
  std::string css_class;  // the element's class attribute (empty: none)
};

class SvgWriter {
 public:
  SvgWriter(double width, double height, std::string_view title);

  void line(double x1, double y1, double x2, double y2, const Paint& paint);
  void rect(double x, double y, double width, double height, const Paint& paint);
  void circle(double cx, double cy, double r, const Paint& paint);
  void polygon(const std::vector<std::pair<double, double>>& points, const Paint& paint);
  void text(double x, double y, std::string_view content, const TextStyle& style);
  // A group whose tooltip (SVG title) is `tooltip`; shapes until end_group belong to it.
  void begin_group(std::string_view tooltip);
  void end_group();

  // The complete document, with the XML declaration and the closing tag.
  std::string document() const;
  // The <svg> element alone, for a page that embeds it.
  std::string element() const;

 private:
  double width_;
  double height_;
  std::string title_;
  std::string body_;
};

}  // namespace velkit
