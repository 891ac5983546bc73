// The matrix settings every station program starts from.
#ifndef STATION_STATION_OPTIONS_H
#define STATION_STATION_OPTIONS_H

#include "led-matrix.h"

namespace station {

// The station's panel: 128 x 64 FM6126A modules on the brizel_pinout
// adapter, one chain, ABC shift-register rows (type 3), full brightness,
// one PWM bit, hardware pulsing, no refresh-rate display. Fields not named
// keep the record's defaults; a program changes what its own screen needs.
// The live picture for the station's web page comes from the environment:
// BRIZEL_LIVE_PICTURE (a .png path; unset or empty: off) and
// BRIZEL_LIVE_PICTURE_INTERVAL_MS (default 1000).
rgb_matrix::RGBMatrix::Options StationMatrixOptions();

// For the programs that pass a runtime record: GPIO slowdown 4, root kept,
// in the foreground.
rgb_matrix::RuntimeOptions StationRuntimeOptions();

// The dashboards' matrix from both records, its threads leaving the stop
// signals to the calling thread; null after "Error creating LED matrix
// canvas" on standard error.
rgb_matrix::RGBMatrix *CreateStationMatrix();

}  // namespace station

#endif  // STATION_STATION_OPTIONS_H
