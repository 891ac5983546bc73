#include "net-display-program.h"

#include <sqlite3.h>

#include <iostream>

#include "combined-screen.h"
#include "console-log.h"
#include "panel-frames.h"
#include "station-database.h"
#include "station-options.h"
#include "station-readings.h"
#include "stop-signal.h"

namespace air_net_display {

std::atomic<bool> running(true);

void signal_handler(int) { running = false; }

namespace {
constexpr int kCycleSeconds = 5;
}  // namespace

void ReadStation(sqlite3 *db, Shown *shown) {
  // Without a database file nothing is read, as from one without tables.
  if (db == nullptr) shown->pm25 = shown->pm10 = shown->co2 = std::nullopt;
  const bool sensors_ok =
      db != nullptr &&
      get_sensor_data(db, shown->pm25, shown->pm10, shown->co2);
  // Read into copies: a missing row or table shows "unknown" for both, a
  // read that failed with an error keeps what is shown.
  std::string network_status = shown->network_status;
  std::string wifi_status = shown->wifi_status;
  bool failed = false;
  const bool network_ok =
      db != nullptr &&
      get_network_status(db, network_status, wifi_status, &failed);
  if (!sensors_ok) {
    std::cerr << "Error retrieving sensor data from database" << std::endl;
  }
  if (!network_ok) {
    std::cerr << "Error retrieving network data from database" << std::endl;
    if (!failed) network_status = wifi_status = "unknown";
  }
  shown->network_status = network_status;
  shown->wifi_status = wifi_status;
}

int RunAirNetDisplay(const std::string &db_path) {
  station::IgnoreClosedOutput();
  log("BLUE", "CO2 + PM + Network Display started");
  station::CatchStopSignals(signal_handler);

  std::cout << "Opening SQLite database at " << db_path << std::endl;
  station::StationConnection db(db_path, kCycleSeconds, &running);
  // A file that is not there yet is the writer's to make: each cycle says
  // so and tries again.
  if (!db.Open() && !db.Missing()) return 1;

  log("BLUE", "Initializing LED matrix...");
  rgb_matrix::RGBMatrix *matrix = station::CreateStationMatrix();
  if (matrix == nullptr) {
    db.Close();
    return 1;
  }
  log("GREEN", "LED matrix initialized successfully");
  log("BLUE", "Starting display loop");
  // Every picture is painted off the panel and shown whole.
  station::MatrixFrames frames(matrix);

  Shown shown;
  while (running) {
    if (!db.is_open()) {
      if (db.Open()) log("BLUE", "Database file found, opened " + db_path);
    } else if (db.Replaced()) {
      log("BLUE", "Database file replaced, reopening " + db_path);
      db.Reopen();
    }
    db.BeginCycle();
    ReadStation(db.get(), &shown);
    ShowCombinedScreen(&frames, shown.pm25, shown.pm10, shown.co2,
                       shown.network_status, shown.wifi_status);
    std::cout << "Update complete, sleeping for 5 seconds..." << std::endl;
    station::SleepWhileRunning(kCycleSeconds, running);  // Cut short by a stop.
  }

  std::cout << "Program terminating, cleaning up..." << std::endl;
  matrix->Clear();  // The frame on the panel.
  delete matrix;
  db.Close();
  std::cout << "CO2 + PM + Network Display terminated" << std::endl;
  return 0;
}

}  // namespace air_net_display
