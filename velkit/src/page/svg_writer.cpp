/*
 * Each drawing call appends one finished element to `body_`, so the order of calls is the painting
 * order and later shapes cover earlier ones. element() wraps the collected body in the svg tag,
 * and document() puts the XML declaration before that. Coordinates pass through number() and the
 * caller's strings through xml_escape(), so callers hand in raw text. begin_group() and
 * end_group() must be paired by the caller, as nothing here tracks open groups. Axis ticks are
 * separate from the writer: nice_ticks() picks the values and the decimals that tick_label() then
 * prints them with.
 */
#include "page/svg_writer.h"

#include <cmath>
#include <cstdio>

namespace velkit {

namespace {

std::string number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value);
  std::string result = text;
  // 12.50 -> 12.5, 12.00 -> 12: shorter files, same picture.
  while (result.back() == '0') result.pop_back();
  // The point stops the loop above, so 100.00 becomes "100." and then "100", not "1".
  if (result.back() == '.') result.pop_back();
  // A small negative such as -0.001 prints as -0.00 and has been cut to "-0" by now.
  if (result == "-0") result = "0";
  return result;
}

// The result starts with a blank, so it can follow a closing quote directly. Attributes that would
// only repeat SVG's defaults are left out.
std::string paint_attributes(const Paint& paint) {
  std::string text =
      " fill=\"" + xml_escape(paint.fill) + "\" stroke=\"" + xml_escape(paint.stroke) + "\"";
  if (paint.stroke != "none") text += " stroke-width=\"" + number(paint.stroke_width) + "\"";
  if (paint.fill_opacity < 1.0) text += " fill-opacity=\"" + number(paint.fill_opacity) + "\"";
  if (!paint.dash.empty()) text += " stroke-dasharray=\"" + xml_escape(paint.dash) + "\"";
  return text;
}

// The length of the UTF-8 sequence that starts with byte `lead`, 0 when it is not a lead byte.
int utf8_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 0;
}

}  // namespace

// One pass over the raw bytes, so the ampersands it writes are not escaped again. Text that is
// already escaped would be: "&amp;" comes out as "&amp;amp;".
std::string xml_escape(std::string_view text) {
  static const char* const kReplacement = "\xEF\xBF\xBD";
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    switch (c) {
      case '&':
        out += "&amp;";
        ++i;
        continue;
      case '<':
        out += "&lt;";
        ++i;
        continue;
      case '>':
        out += "&gt;";
        ++i;
        continue;
      case '"':
        out += "&quot;";
        ++i;
        continue;
      case '\'':
        out += "&#39;";
        ++i;
        continue;
      default:
        break;
    }
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') {
      out += kReplacement;
      ++i;
      continue;
    }
    // A broken UTF-8 sequence would make the whole document unreadable: replace its lead byte.
    const int length = utf8_length(c);
    // The length test comes first, so the loop below cannot read past the end of a sequence cut
    // short.
    bool whole = length > 0 && i + length <= text.size();
    for (int k = 1; whole && k < length; ++k)
      whole = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
    if (!whole) {
      out += kReplacement;
      // Only one byte is skipped, so a "<" right after a broken lead byte is still escaped; stray
      // continuation bytes are each replaced in turn.
      ++i;
      continue;
    }
    out.append(text.substr(i, length));
    i += length;
  }
  return out;
}

// For 0.13 to 0.87 with 5 wanted, the rough step 0.185 is 1.85 times 0.1 and rounds up to 0.2. The
// ticks run from 0 to 1.0, six of them, so the count can differ from `wanted`.
Ticks nice_ticks(double low, double high, int wanted) {
  // Written as a negation so that a NaN bound also lands here.
  if (!(high > low)) {
    // One value (or none): a unit-wide range around it.
    const double centre = std::isfinite(low) ? low : 0.0;
    // A lone 5 gives 4.5 to 5.5; zero has no tenth to use and gets -1 to 1.
    const double half = centre == 0.0 ? 1.0 : std::fabs(centre) * 0.1;
    low = centre - half;
    high = centre + half;
  }
  // N ticks bound N - 1 intervals; the guard keeps the divisor at 1 or more.
  const double rough = (high - low) / (wanted > 1 ? wanted - 1 : 1);
  const double power = std::pow(10.0, std::floor(std::log10(rough)));
  const double fraction = rough / power;
  const double factor = fraction <= 1.0   ? 1.0
                        : fraction <= 2.0 ? 2.0
                        : fraction <= 5.0 ? 5.0
                                          : 10.0;
  const double step = factor * power;
  Ticks ticks;
  // Ticks are whole multiples of the step, computed from their index so that no error adds up.
  const double first = std::floor(low / step + 1e-9);
  // The tolerance, here and for `first`, keeps rounding error from adding a tick when a bound
  // already lies on one.
  const double last = std::ceil(high / step - 1e-9);
  for (double index = first; index <= last + 0.5; index += 1.0) {
    double value = index * step;
    if (std::fabs(value) < step * 1e-9) value = 0.0;
    ticks.values.push_back(value);
  }
  ticks.low = ticks.values.front();
  ticks.high = ticks.values.back();
  // Taken from the step, not from `power`, because a factor of 10 moves it up a decade. A step of
  // 0.2 gives one decimal, a step of 5 none.
  const int exponent = static_cast<int>(std::floor(std::log10(step) + 1e-9));
  ticks.decimals = exponent < 0 ? -exponent : 0;
  return ticks;
}

std::string tick_label(double value, int decimals) {
  char text[48];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  std::string label = text;
  // Nothing but these characters means the value rounded to zero: -0.04 with one decimal prints
  // "-0.0" and is rebuilt as "0.0".
  if (label.find_first_not_of("-0.") == std::string::npos)
    label = decimals > 0 ? "0." + std::string(decimals, '0') : "0";
  return with_minus_sign(label);
}

// For displayed text only: number() keeps the ASCII hyphen, which SVG coordinates require.
std::string with_minus_sign(std::string number) {
  if (!number.empty() && number[0] == '-') number = "\xE2\x88\x92" + number.substr(1);
  return number;
}

SvgWriter::SvgWriter(double width, double height, std::string_view title)
    : width_(width), height_(height), title_(title) {}

void SvgWriter::line(double x1, double y1, double x2, double y2, const Paint& paint) {
  body_ += "<line x1=\"" + number(x1) + "\" y1=\"" + number(y1) + "\" x2=\"" + number(x2) +
           "\" y2=\"" + number(y2) + "\"" + paint_attributes(paint) + "/>\n";
}

void SvgWriter::rect(double x, double y, double width, double height, const Paint& paint) {
  body_ += "<rect x=\"" + number(x) + "\" y=\"" + number(y) + "\" width=\"" + number(width) +
           "\" height=\"" + number(height) + "\"" + paint_attributes(paint) + "/>\n";
}

void SvgWriter::circle(double cx, double cy, double r, const Paint& paint) {
  body_ += "<circle cx=\"" + number(cx) + "\" cy=\"" + number(cy) + "\" r=\"" + number(r) + "\"" +
           paint_attributes(paint) + "/>\n";
}

// SVG closes the outline itself, so the first point need not be repeated at the end.
void SvgWriter::polygon(const std::vector<std::pair<double, double>>& points, const Paint& paint) {
  body_ += "<polygon points=\"";
  for (std::size_t i = 0; i < points.size(); ++i)
    body_ += (i ? " " : "") + number(points[i].first) + "," + number(points[i].second);
  body_ += "\"" + paint_attributes(paint) + "/>\n";
}

void SvgWriter::text(double x, double y, std::string_view content, const TextStyle& style) {
  // Indexed by the value of Anchor, so the order must match its enumerators.
  static const char* const kAnchors[] = {"start", "middle", "end"};
  body_ += "<text x=\"" + number(x) + "\" y=\"" + number(y) + "\" font-size=\"" +
           number(style.size) + "\" text-anchor=\"" + kAnchors[static_cast<int>(style.anchor)] +
           "\" fill=\"" + xml_escape(style.fill) + "\"";
  if (style.bold) body_ += " font-weight=\"bold\"";
  // The halo keeps a label readable where it crosses markers: the stroke is painted first.
  if (!style.halo.empty())
    body_ += " stroke=\"" + xml_escape(style.halo) +
             "\" stroke-width=\"3\" stroke-linejoin=\"round\" paint-order=\"stroke\"";
  if (!style.css_class.empty()) body_ += " class=\"" + xml_escape(style.css_class) + "\"";
  // The anchor point is passed as the centre because SVG otherwise rotates about the origin.
  if (style.rotate != 0.0)
    body_ +=
        " transform=\"rotate(" + number(style.rotate) + " " + number(x) + " " + number(y) + ")\"";
  body_ += ">" + xml_escape(content) + "</text>\n";
}

void SvgWriter::begin_group(std::string_view tooltip) {
  body_ += "<g><title>" + xml_escape(tooltip) + "</title>\n";
}

void SvgWriter::end_group() { body_ += "</g>\n"; }

// Leaves the writer unchanged, so it can be called again after more drawing. The white background
// precedes `body_` and so lies under every shape.
std::string SvgWriter::element() const {
  const std::string w = number(width_);
  const std::string h = number(height_);
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + w + "\" height=\"" + h +
         "\" viewBox=\"0 0 " + w + " " + h +
         "\" font-family=\"DejaVu Sans, Helvetica, Arial, sans-serif\" role=\"img\">\n<title>" +
         xml_escape(title_) + "</title>\n<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n" +
         body_ + "</svg>\n";
}

// An XML declaration may stand only at the very start of a document, so a page that embeds the
// plot takes element() instead.
std::string SvgWriter::document() const {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + element();
}

}  // namespace velkit
