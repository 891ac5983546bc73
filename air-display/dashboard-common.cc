#include "dashboard-common.h"

#include <iomanip>
#include <iostream>
#include <sstream>

#include "station-root.h"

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
  options->panel_type = "FM6126A";
  options->disable_hardware_pulsing = false;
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

sqlite3 *OpenStationDatabase(const std::string &path) {
  sqlite3 *db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) {
    std::cerr << "Error opening SQLite database: " << sqlite3_errmsg(db)
              << std::endl;
    sqlite3_close(db);
    return nullptr;
  }
  return db;
}

const std::string &SmallFontPath() {
  static const std::string path = StationPath("matrix/fonts/6x9.bdf");
  return path;
}

const std::string &LargeFontPath() {
  static const std::string path = StationPath("matrix/fonts/9x18B.bdf");
  return path;
}

std::string FixedText(float value, int decimals) {
  std::ostringstream text;
  text << std::fixed << std::setprecision(decimals) << value;
  return text.str();
}

}  // namespace station
