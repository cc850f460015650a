// The SVG writer: escaping of compound names and round axis ticks.
#include "page/svg_writer.h"

#include <gtest/gtest.h>

namespace velkit {
namespace {

TEST(XmlEscape, MarkupCharactersAndBrokenText) {
  struct Case {
    const char* text;
    const char* escaped;
  };
  const Case cases[] = {
      {"phenol", "phenol"},
      {"<b>bold</b> & co", "&lt;b&gt;bold&lt;/b&gt; &amp; co"},
      {"O'Brien \"phenol\"", "O&#39;Brien &quot;phenol&quot;"},
      {"2,4-D\x01", "2,4-D\xEF\xBF\xBD"},  // a control character XML forbids
      {"caf\xC3\xA9", "caf\xC3\xA9"},      // UTF-8 kept
      {"caf\xE9", "caf\xEF\xBF\xBD"},      // a Latin-1 byte is no UTF-8
      {"\xCE\xB1-pinene", "\xCE\xB1-pinene"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(xml_escape(c.text), c.escaped);
  }
}

TEST(NiceTicks, RoundStepsCoveringTheData) {
  struct Case {
    double low, high;
    std::vector<double> ticks;
    int decimals;
  };
  const Case cases[] = {
      {0.0, 1.0, {0, 0.2, 0.4, 0.6, 0.8, 1.0}, 1},
      {0.013, 0.087, {0, 0.02, 0.04, 0.06, 0.08, 0.1}, 2},
      {-3.4, 4.7, {-4, -2, 0, 2, 4, 6}, 0},
      {112, 968, {0, 200, 400, 600, 800, 1000}, 0},
      {5.0, 5.0, {4.4, 4.6, 4.8, 5.0, 5.2, 5.4, 5.6}, 1},  // one value: 4.5 ... 5.5 around it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.low);
    const Ticks ticks = nice_ticks(c.low, c.high, 7);
    // ASSERT, as the loop below indexes both lists by the expected length.
    ASSERT_EQ(ticks.values.size(), c.ticks.size());
    for (std::size_t i = 0; i < c.ticks.size(); ++i)
      EXPECT_NEAR(ticks.values[i], c.ticks[i], 1e-12);
    EXPECT_LE(ticks.low, c.low);
    EXPECT_GE(ticks.high, c.high);
    EXPECT_EQ(ticks.decimals, c.decimals);
  }
}

TEST(TickLabel, PrintsWithTheTicksDecimalsAndARealMinus) {
  EXPECT_EQ(tick_label(0.2, 1), "0.2");
  // The literal is split because a hex escape takes every hex digit that follows: "\x92" "2" in
  // one piece would read as \x922. The bytes are U+2212, the minus sign, not the ASCII hyphen.
  EXPECT_EQ(tick_label(-2, 0),
            "\xE2\x88\x92"
            "2");
  // Rounding noise around zero must not print as a negative zero.
  EXPECT_EQ(tick_label(-1e-17, 2), "0.00");
}

TEST(SvgWriter, TextIsEscapedInTheDocument) {
  SvgWriter svg(100, 50, "a < b");
  svg.text(10, 20, "<script>&", TextStyle{});
  const std::string document = svg.document();
  // rfind with position 0 can match only at the start, so the result 0 means the document begins
  // with the XML declaration.
  EXPECT_EQ(document.rfind("<?xml", 0), 0u);
  EXPECT_NE(document.find("&lt;script&gt;&amp;"), std::string::npos);
  EXPECT_EQ(document.find("<script>"), std::string::npos);
  EXPECT_NE(document.find("<title>a &lt; b</title>"), std::string::npos);
}

}  // namespace
}  // namespace velkit
