// Loading fonts for tests: hand-made BDF texts and the generated station
// fonts of the build tree.
#ifndef MATRIX_TESTS_FONT_FIXTURES_H
#define MATRIX_TESTS_FONT_FIXTURES_H

#include <stdlib.h>

#include <string>

#include "bdf-font-internal.h"
#include "graphics.h"

namespace testing_support {
using namespace rgb_matrix;  // The library's names, as in its tests.

// The BDF text of one glyph.
inline std::string BdfGlyph(int encoding, int dwidth, int w, int h, int xoff,
                            int yoff, const std::string &rows) {
  return "STARTCHAR g\nENCODING " + std::to_string(encoding) +
         "\nSWIDTH 500 0\nDWIDTH " + std::to_string(dwidth) + " 0\nBBX " +
         std::to_string(w) + " " + std::to_string(h) + " " +
         std::to_string(xoff) + " " + std::to_string(yoff) + "\nBITMAP\n" +
         rows + "ENDCHAR\n";
}

inline std::string BdfFont(const std::string &glyphs) {
  return "STARTFONT 2.1\nFONT test\nSIZE 9 75 75\n"
         "FONTBOUNDINGBOX 6 9 0 -2\nCHARS 1\n" +
         glyphs + "ENDFONT\n";
}

inline void ParseText(Font *font, const std::string &bdf) {
  internal::ParseBdf(font, bdf.data(), bdf.size());
}

inline std::string StationFontPath(const char *name) {
  const char *build = getenv("STATION_BUILD_DIR");
  return std::string(build ? build : ".") + "/matrix/fonts/" + name;
}

}  // namespace testing_support

#endif  // MATRIX_TESTS_FONT_FIXTURES_H
