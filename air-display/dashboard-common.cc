/*
 * Builds the LED matrix from the station's fixed settings and formats numbers for display.
 * CreateStationMatrix fills both option records through StationMatrixOptions before the library
 * sees them, and the caller owns the matrix it returns.
 */
#include "dashboard-common.h"

#include <iomanip>
#include <iostream>
#include <sstream>

#include "station-root.h"

namespace station {

void StationMatrixOptions(rgb_matrix::RGBMatrix::Options *options,
                          rgb_matrix::RuntimeOptions *runtime) {
  // Runs first, so the assignments below win over anything it sets in the same fields.
  SetStationPanel(options);
  options->show_refresh_rate = false;
  options->pwm_bits = 1;
  options->panel_type = "FM6126A";
  runtime->gpio_slowdown = 4;
  runtime->daemon = 0;
  runtime->drop_privileges = 0;
}

rgb_matrix::RGBMatrix *CreateStationMatrix() {
  rgb_matrix::RGBMatrix::Options options;
  rgb_matrix::RuntimeOptions runtime;
  StationMatrixOptions(&options, &runtime);
  rgb_matrix::RGBMatrix *matrix =
      rgb_matrix::RGBMatrix::CreateFromOptions(options, runtime);
  if (matrix == nullptr) {
    std::cerr << "Error creating LED matrix canvas" << std::endl;
  }
  return matrix;
}

std::string FixedText(float value, int decimals) {
  std::ostringstream text;
  // With one decimal, 8 becomes "8.0".
  text << std::fixed << std::setprecision(decimals) << value;
  return text.str();
}

}  // namespace station
