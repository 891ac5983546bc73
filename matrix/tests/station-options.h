// The matrix options of the station's programs (without the panel chip):
// one 128 x 64 panel on the station's adapter, one PWM bit.
#ifndef RGBMATRIX_TESTS_STATION_OPTIONS_H
#define RGBMATRIX_TESTS_STATION_OPTIONS_H

#include "led-matrix.h"

namespace rgb_matrix {

inline RGBMatrix::Options StationOptions() {
  RGBMatrix::Options o;
  o.hardware_mapping = "brizel_pinout";
  o.rows = 64;
  o.cols = 128;
  o.row_address_type = 3;
  o.pwm_bits = 1;
  return o;
}

}  // namespace rgb_matrix

#endif  // RGBMATRIX_TESTS_STATION_OPTIONS_H
