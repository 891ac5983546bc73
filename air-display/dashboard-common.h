// What both station dashboards share: the matrix settings and the number
// formats.
#ifndef AIR_DISPLAY_DASHBOARD_COMMON_H
#define AIR_DISPLAY_DASHBOARD_COMMON_H

#include <string>

#include "led-matrix.h"
#include "station-panel.h"

namespace station {

// 128 x 64 FM6126A panel on the brizel_pinout adapter, ABC shift-register
// rows, one PWM bit; root is kept and the program stays in the foreground.
// Fields not named keep the records' defaults.
void StationMatrixOptions(rgb_matrix::RGBMatrix::Options *options,
                          rgb_matrix::RuntimeOptions *runtime);

// The matrix with those settings; null after "Error creating LED matrix
// canvas" on standard error.
rgb_matrix::RGBMatrix *CreateStationMatrix();

// Fixed-point text with that many decimals, rounded as streams round.
std::string FixedText(float value, int decimals);

}  // namespace station

#endif  // AIR_DISPLAY_DASHBOARD_COMMON_H
