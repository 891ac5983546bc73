#include "screen-style.h"

#include "station-root.h"

namespace station {

const std::string &SmallFontPath() {
  static const std::string path = StationPath("matrix/fonts/6x9.bdf");
  return path;
}

const std::string &LargeFontPath() {
  static const std::string path = StationPath("matrix/fonts/9x18B.bdf");
  return path;
}

bool LoadStationFonts(rgb_matrix::Font *small, rgb_matrix::Font *large) {
  return small->LoadFont(SmallFontPath().c_str()) &&
         large->LoadFont(LargeFontPath().c_str());
}

bool FontHasGlyphs(const rgb_matrix::Font &font, const std::string &text) {
  for (unsigned char c : text) {
    if (font.CharacterWidth(c) < 0) return false;
  }
  return true;
}

}  // namespace station
