#include "dashboard-program.h"

#include <iostream>

#include "dashboard-screen.h"
#include "panel-frames.h"
#include "sensor-readings.h"
#include "station-database.h"
#include "station-options.h"
#include "stop-signal.h"

namespace air_display {

std::atomic<bool> running(true);

void signal_handler(int) { running = false; }

namespace {

// The sleep message in the loop spells out 10 seconds as text, so change both together.
constexpr int kCycleSeconds = 10;

// One progress line: the time stamp, then `text` (which begins with " - ").
void LogLine(const std::string &text) {
  std::cout << get_current_time() << text << std::endl;
}

}  // namespace

void list_database_tables(sqlite3 *db) {
  std::cout << "====== DATABASE TABLES ======" << std::endl;
  {
    station::Statement tables(
        db, "SELECT name FROM sqlite_master WHERE type='table';");
    if (!tables.prepared()) {
      std::cerr << "Error listing tables: " << station::ErrorText(db)
                << std::endl;
    }
    while (tables.Step()) {
      // The name as the database holds it, which may be anything.
      std::cout << "Table: " << station::Printable(tables.Text(0)) << std::endl;
    }
  }
  std::cout << "============================" << std::endl;
}

int RunAirDisplay(const std::string &db_path) {
  station::IgnoreClosedOutput();
  std::cout << "===== Starting Brizel Display Program =====" << std::endl;
  LogLine(" - Program started");
  station::CatchStopSignals(signal_handler);

  LogLine(" - Opening SQLite database at " + db_path);
  station::StationConnection db(db_path, kCycleSeconds, &running);
  // A file that is not there yet is the writer's to make: each cycle says
  // so and tries again.
  if (db.Open()) {
    list_database_tables(db.get());
  } else if (!db.Missing()) {
    return 1;
  }

  LogLine(" - Initializing LED matrix...");
  rgb_matrix::RGBMatrix *matrix = station::CreateStationMatrix();
  if (matrix == nullptr) {
    db.Close();
    return 1;
  }
  LogLine(" - LED matrix initialized successfully");
  // Every picture is painted off the panel and shown whole.
  station::MatrixFrames frames(matrix);
  ShowSetupScreen(&frames);

  SensorData data;
  // None until the first successful read, then overwritten only by
  // successful reads: a failed read shows the last values again, and before
  // the first one nothing is shown (never a 0 that was not measured).
  station::Reading pm10, pm25, pm1, co2;
  int cycle = 0;
  LogLine(" - Starting main loop...");
  while (running) {
    ++cycle;
    std::cout << "\n"
              << get_current_time() << " - Update cycle #" << cycle
              << " started" << std::endl;
    if (!db.is_open()) {
      if (db.Open()) LogLine(" - Database file found, opened " + db_path);
    } else if (db.Replaced()) {
      LogLine(" - Database file replaced, reopening " + db_path);
      db.Reopen();
    }
    db.BeginCycle();
    float read_pm10, read_pm25, read_pm1, read_co2;
    const bool npm_ok =
        db.is_open() && get_npm_data(db.get(), read_pm10, read_pm25, read_pm1);
    const bool co2_ok = db.is_open() && get_co2_data(db.get(), read_co2);
    if (npm_ok) {
      pm10 = read_pm10;
      pm25 = read_pm25;
      pm1 = read_pm1;
    }
    if (co2_ok) co2 = read_co2;
    if (!npm_ok) {
      std::cerr << "Error retrieving NPM data from database" << std::endl;
    }
    if (!co2_ok) {
      std::cerr << "Error retrieving CO2 data from database" << std::endl;
    }
    ShowScreenValues(&frames, data, pm10, pm25, pm1, co2);
    LogLine(" - Update complete, sleeping for 10 seconds...");
    station::SleepWhileRunning(kCycleSeconds, running);  // Cut short by a stop.
  }

  LogLine(" - Program terminating, cleaning up...");
  matrix->Clear();  // The frame on the panel.
  delete matrix;
  db.Close();
  LogLine(" - Program terminated");
  return 0;
}

}  // namespace air_display
