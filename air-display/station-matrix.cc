/*
 * Fills the option records that a matrix is created from; it only writes fields and touches no
 * hardware.
 */
#include "station-matrix.h"

namespace station {

void StationMatrixOptions(rgb_matrix::RGBMatrix::Options *options,
                          rgb_matrix::RuntimeOptions *runtime) {
  options->hardware_mapping = "brizel_pinout";
  options->rows = 64;
  options->cols = 128;
  options->chain_length = 1;
  options->parallel = 1;
  options->row_address_type = 3;
  options->show_refresh_rate = false;
  options->brightness = 100;
  options->pwm_bits = 1;
  // Selects the start-up sequence that the library sends to panels with this driver chip.
  options->panel_type = "FM6126A";
  options->disable_hardware_pulsing = false;
  runtime->gpio_slowdown = 4;
  runtime->daemon = 0;
  runtime->drop_privileges = 0;
}

}  // namespace station
