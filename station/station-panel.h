// What every station program sets up the same way: the panel the station
// drives, its two fonts and the colours of its screens.
#ifndef STATION_STATION_PANEL_H
#define STATION_STATION_PANEL_H

#include <string>

#include "graphics.h"
#include "led-matrix.h"

namespace station {

// The station's panel: 128 x 64 on the brizel_pinout adapter, one chain, ABC
// shift-register rows, full brightness, hardware pulsing. PWM bits, panel
// type and the refresh-rate display are each program's own choice; fields
// not named keep the record's defaults.
void SetStationPanel(rgb_matrix::RGBMatrix::Options *options);

// The station's fonts, under the station root.
const std::string &SmallFontPath();  // 6x9.bdf, every label
const std::string &LargeFontPath();  // 9x18B.bdf, values and welcome texts

// True when `font` has a glyph of its own for every character of the ASCII
// `text` (values and status words). A font file that opens but holds no usable glyphs (0 bytes while a
// copy is in progress, garbage, a directory) loads "successfully" and then
// draws nothing: the programs count it as a failed load.
bool FontHasGlyphs(const rgb_matrix::Font &font, const std::string &text);

// Colours of the screens; inline, so that tables of other files may copy
// them during static initialisation.
inline const rgb_matrix::Color kBlack(0, 0, 0);
inline const rgb_matrix::Color kWhite(255, 255, 255);
inline const rgb_matrix::Color kCyan(0, 255, 255);
inline const rgb_matrix::Color kGreen(0, 255, 0);
inline const rgb_matrix::Color kYellow(255, 255, 0);
inline const rgb_matrix::Color kOrange(255, 165, 0);
inline const rgb_matrix::Color kRed(255, 0, 0);

}  // namespace station

#endif  // STATION_STATION_PANEL_H
