// The two fonts the build converts from Debian's misc-fixed fonts.
#include <gtest/gtest.h>

#include "graphics.h"
#include "testing/font-fixtures.h"
#include "utf8-internal.h"

namespace rgb_matrix {
namespace {

using testing_support::StationFontPath;

// The Unicode replacement character. Both fonts must have it at the same width as their other
// glyphs.
constexpr uint32_t kReplacement = 0xFFFD;

TEST(StationFonts, SixByNineHasTheLabelMetricsAndGlyphs) {
  Font font;
  ASSERT_TRUE(font.LoadFont(StationFontPath("6x9.bdf").c_str()));
  EXPECT_EQ(9, font.height());
  EXPECT_EQ(7, font.baseline());
  EXPECT_EQ(6, font.CharacterWidth(kReplacement));
  for (const char *label :
       {"PM10 µg/m³", "PM2.5 µg/m³", "PM1 µg/m³", "CO₂ ppm"}) {
    // The loop has no step of its own: utf8_next_codepoint moves p past the character it decodes.
    // Signs such as ₂ take several bytes but count as one glyph, so "CO₂ ppm" is 7 glyphs, or 42
    // pixels.
    for (const char *p = label; *p != '\0';) {
      const uint32_t codepoint = utf8_next_codepoint(p);
      EXPECT_EQ(6, font.CharacterWidth(codepoint))
          << label << ": U+" << std::hex << codepoint;
    }
  }
}

TEST(StationFonts, NineByEighteenBoldHasValueMetrics) {
  Font font;
  ASSERT_TRUE(font.LoadFont(StationFontPath("9x18B.bdf").c_str()));
  EXPECT_EQ(18, font.height());
  EXPECT_EQ(14, font.baseline());
  EXPECT_EQ(9, font.CharacterWidth(kReplacement));
  // With digits, point and minus equally wide, a value's width depends only on its length: "12.5"
  // takes 36 pixels.
  for (const char c : std::string("0123456789.-")) {
    EXPECT_EQ(9, font.CharacterWidth(c)) << c;
  }
}

}  // namespace
}  // namespace rgb_matrix
