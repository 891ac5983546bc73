/*
 * Applies the shared panel settings to a caller's record, checks fonts for glyphs, and builds each
 * font path once, at its first use.
 */
#include "station-panel.h"

#include "station-root.h"

namespace station {

void SetStationPanel(rgb_matrix::RGBMatrix::Options *options) {
  options->hardware_mapping = "brizel_pinout";
  options->rows = 64;
  options->cols = 128;
  options->chain_length = 1;
  options->parallel = 1;
  options->row_address_type = 3;
  options->brightness = 100;
  options->disable_hardware_pulsing = false;
}

bool FontHasGlyphs(const rgb_matrix::Font &font, const std::string &text) {
  // Unsigned, because a plain char above 127 could turn into a negative code point. An empty text
  // passes with any font.
  for (unsigned char c : text) {
    if (font.CharacterWidth(c) < 0) return false;
  }
  return true;
}

const std::string &SmallFontPath() {
  static const std::string path = StationPath("matrix/fonts/6x9.bdf");
  return path;
}

const std::string &LargeFontPath() {
  static const std::string path = StationPath("matrix/fonts/9x18B.bdf");
  return path;
}

}  // namespace station
