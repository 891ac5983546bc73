// The station's panel settings (station/station-options.h) for the
// library's tests: the matrix options of the station's programs without the
// panel chip and the live picture, so that a test's board decides the chip.
#ifndef RGBMATRIX_TESTING_STATION_PANEL_H
#define RGBMATRIX_TESTING_STATION_PANEL_H

#include <stddef.h>

#include "led-matrix.h"
#include "station-options.h"

namespace testing_support {
using namespace rgb_matrix;  // The library's names, as in its tests.

inline RGBMatrix::Options StationOptions() {
  RGBMatrix::Options o = station::StationMatrixOptions();
  o.panel_type = NULL;
  o.live_picture = NULL;
  return o;
}

}  // namespace testing_support

#endif  // RGBMATRIX_TESTING_STATION_PANEL_H
