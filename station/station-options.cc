/*
 * Builds the two option records for the LED panel and creates the matrix from them.
 * StationMatrixOptions fills in fixed panel values, then lets two environment variables switch on
 * and pace the live picture; StationRuntimeOptions is all constants. CreateStationMatrix hands
 * both records to the library, and its caller must check the result for null.
 */
#include "station-options.h"

#include <errno.h>
#include <stdlib.h>

#include <iostream>

#include "stop-signal.h"

namespace station {

rgb_matrix::RGBMatrix::Options StationMatrixOptions() {
  rgb_matrix::RGBMatrix::Options options;
  options.hardware_mapping = "brizel_pinout";
  options.rows = 64;
  options.cols = 128;
  options.chain_length = 1;
  options.parallel = 1;
  options.row_address_type = 3;
  options.show_refresh_rate = false;
  options.brightness = 100;
  options.pwm_bits = 1;
  options.panel_type = "FM6126A";
  options.disable_hardware_pulsing = false;
  const char *live = getenv("BRIZEL_LIVE_PICTURE");
  if (live != nullptr && live[0] != '\0') {
    // The record holds getenv's own pointer, so the variable must stay unchanged while the options
    // are in use.
    options.live_picture = live;
    const char *interval = getenv("BRIZEL_LIVE_PICTURE_INTERVAL_MS");
    if (interval != nullptr && interval[0] != '\0') {
      char *end = nullptr;
      // strtol reports overflow through errno but never clears it, so an older error would reject
      // a good number.
      errno = 0;
      const long ms = strtol(interval, &end, 10);
      if (errno != 0 || *end != '\0' || ms < 100 || ms > 3600000) {
        std::cerr << "BRIZEL_LIVE_PICTURE_INTERVAL_MS=" << interval
                  << " is not 100 to 3600000 milliseconds; the live picture "
                     "is rewritten at most every "
                  << options.live_picture_interval_ms << " ms." << std::endl;
      } else {
        // The upper limit of 3600000 keeps this cast lossless.
        options.live_picture_interval_ms = static_cast<int>(ms);
      }
    }
  }
  return options;
}

rgb_matrix::RuntimeOptions StationRuntimeOptions() {
  rgb_matrix::RuntimeOptions runtime;
  runtime.gpio_slowdown = 4;
  runtime.daemon = 0;
  runtime.drop_privileges = 0;
  return runtime;
}

rgb_matrix::RGBMatrix *CreateStationMatrix() {
  rgb_matrix::RGBMatrix *matrix;
  {
    StopSignalsToMainThread stop_signals_here;
    matrix = rgb_matrix::RGBMatrix::CreateFromOptions(StationMatrixOptions(),
                                                      StationRuntimeOptions());
  }
  if (matrix == nullptr) {
    std::cerr << "Error creating LED matrix canvas" << std::endl;
  }
  return matrix;
}

}  // namespace station
