// What both station dashboards share: the matrix settings, the station
// files, the colours of the air-quality classes and the number formats.
#ifndef AIR_DISPLAY_DASHBOARD_COMMON_H
#define AIR_DISPLAY_DASHBOARD_COMMON_H

#include <sqlite3.h>

#include <string>

#include "led-matrix.h"

namespace station {

// 128 x 64 FM6126A panel on the brizel_pinout adapter, ABC shift-register
// rows, one PWM bit; root is kept and the program stays in the foreground.
// Fields not named keep the records' defaults.
void StationMatrixOptions(rgb_matrix::RGBMatrix::Options *options,
                          rgb_matrix::RuntimeOptions *runtime);

// The matrix with those settings; null after "Error creating LED matrix
// canvas" on standard error.
rgb_matrix::RGBMatrix *CreateStationMatrix();

// sqlite3_open of the database (created when missing); null after "Error
// opening SQLite database: " and SQLite's message on standard error.
sqlite3 *OpenStationDatabase(const std::string &path);

// The station's fonts, under the station root.
const std::string &SmallFontPath();  // 6x9.bdf
const std::string &LargeFontPath();  // 9x18B.bdf

// Fixed-point text with that many decimals, rounded as streams round.
std::string FixedText(float value, int decimals);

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

#endif  // AIR_DISPLAY_DASHBOARD_COMMON_H
