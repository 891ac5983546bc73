// The matrix of the station's dashboards, the same for both programs.
#ifndef AIR_DISPLAY_STATION_MATRIX_H
#define AIR_DISPLAY_STATION_MATRIX_H

#include "led-matrix.h"

namespace station {

// 128 x 64 FM6126A panel on the brizel_pinout adapter, ABC shift-register
// rows, one PWM bit; root is kept and the program stays in the foreground.
// Fields not named keep the records' defaults.
void StationMatrixOptions(rgb_matrix::RGBMatrix::Options *options,
                          rgb_matrix::RuntimeOptions *runtime);

}  // namespace station

#endif  // AIR_DISPLAY_STATION_MATRIX_H
