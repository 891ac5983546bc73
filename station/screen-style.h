// What every station screen looks the same in: the two fonts and the
// colours.
#ifndef STATION_SCREEN_STYLE_H
#define STATION_SCREEN_STYLE_H

#include <string>

#include "canvas.h"
#include "graphics.h"
#include "led-matrix.h"

namespace station {

// The station's fonts, under the station root.
const std::string &SmallFontPath();  // 6x9.bdf, every label
const std::string &LargeFontPath();  // 9x18B.bdf, values and welcome texts

// Loads the small, then the large font; false as soon as one fails, after
// ReportFontFailure("Error loading font!", the path of the one that failed).
bool LoadStationFonts(rgb_matrix::Font *small, rgb_matrix::Font *large);

// The line that follows a screen's message of a font it could not load:
// the font's path and why, e.g. "  font file
// /var/www/brizel_station/matrix/fonts/6x9.bdf: No such file or directory",
// or ": not a usable font" for one that opens but holds no glyphs (empty,
// garbage, a directory).
std::string FontFailureLine(const std::string &path);

// `message` (a screen's own words) and the FontFailureLine of `path`, on
// standard error.
void ReportFontFailure(const char *message, const std::string &path);

// True when `font` has a glyph of its own for every character of the ASCII
// `text`. A font file that opens but holds no usable glyphs (0 bytes while a
// copy is in progress, garbage, a directory) loads "successfully" and then
// draws nothing: a screen counts that as a failed load.
bool FontHasGlyphs(const rgb_matrix::Font &font, const std::string &text);

// Sets columns x0..x1-1 of rows y0..y1-1 to `color`, column by column;
// nothing when x0 >= x1 or y0 >= y1.
void FillRect(rgb_matrix::Canvas *canvas, int x0, int y0, int x1, int y1,
              const rgb_matrix::Color &color);

// Colours of the screens; every text is drawn on black.
inline const rgb_matrix::Color kBlack(0, 0, 0);
inline const rgb_matrix::Color kWhite(255, 255, 255);
inline const rgb_matrix::Color kCyan(0, 255, 255);
inline const rgb_matrix::Color kGreen(0, 255, 0);
inline const rgb_matrix::Color kYellow(255, 255, 0);
inline const rgb_matrix::Color kOrange(255, 165, 0);
inline const rgb_matrix::Color kRed(255, 0, 0);

}  // namespace station

#endif  // STATION_SCREEN_STYLE_H
