#include "net-display-program.h"

#include <sqlite3.h>
#include <unistd.h>

#include <iostream>

#include "combined-screen.h"
#include "console-log.h"
#include "station-database.h"
#include "station-options.h"
#include "station-readings.h"
#include "stop-signal.h"

namespace air_net_display {

std::atomic<bool> running(true);

void signal_handler(int) { running = false; }

int RunAirNetDisplay(const std::string &db_path) {
  log("BLUE", "CO2 + PM + Network Display started");
  station::CatchStopSignals(signal_handler);

  std::cout << "Opening SQLite database at " << db_path << std::endl;
  sqlite3 *db = station::OpenStationDatabase(db_path);
  if (db == nullptr) return 1;

  log("BLUE", "Initializing LED matrix...");
  rgb_matrix::RGBMatrix *matrix = station::CreateStationMatrix();
  if (matrix == nullptr) {
    sqlite3_close(db);
    return 1;
  }
  log("GREEN", "LED matrix initialized successfully");
  log("BLUE", "Starting display loop");

  while (running) {
    float pm25 = 0, pm10 = 0, co2 = 0;
    std::string network_status, wifi_status;
    const bool sensors_ok = get_sensor_data(db, pm25, pm10, co2);
    const bool network_ok = get_network_status(db, network_status, wifi_status);
    if (!sensors_ok) {
      std::cerr << "Error retrieving sensor data from database" << std::endl;
    }
    if (!network_ok) {
      std::cerr << "Error retrieving network data from database" << std::endl;
      network_status = "unknown";
      wifi_status = "unknown";
    }
    draw_combined_screen(matrix, pm25, pm10, co2, network_status, wifi_status);
    std::cout << "Update complete, sleeping for 5 seconds..." << std::endl;
    // A signal cuts the current sleep short.
    for (int i = 0; i < 5 && running; ++i) sleep(1);
  }

  std::cout << "Program terminating, cleaning up..." << std::endl;
  matrix->Clear();
  delete matrix;
  sqlite3_close(db);
  std::cout << "CO2 + PM + Network Display terminated" << std::endl;
  return 0;
}

}  // namespace air_net_display
