#include "sensor-readings.h"

#include <time.h>

#include <iostream>

namespace air_display {

namespace {

// Steps once; a busy or locked database counts as no row, like an error.
bool StepYieldsRow(sqlite3_stmt *stmt) {
  return sqlite3_step(stmt) == SQLITE_ROW;
}

// Checks for a table by name; false also when the check cannot run.
bool TableListed(sqlite3_stmt *stmt) {
  bool listed = StepYieldsRow(stmt);
  sqlite3_finalize(stmt);
  return listed;
}

}  // namespace

std::string get_current_time() {
  time_t now = time(nullptr);
  struct tm local;
  localtime_r(&now, &local);
  char text[32];
  strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

bool get_npm_data(sqlite3 *db, float &pm10, float &pm25, float &pm1) {
  std::cout << get_current_time() << " - Querying NPM data from database..."
            << std::endl;
  sqlite3_stmt *stmt = nullptr;
  if (sqlite3_prepare_v2(db,
                         "SELECT name FROM sqlite_master WHERE type='table' "
                         "AND name='data_NPM';",
                         -1, &stmt, nullptr) != SQLITE_OK) {
    std::cerr << "SQL error checking table: " << sqlite3_errmsg(db)
              << std::endl;
    return false;
  }
  if (!TableListed(stmt)) {
    std::cerr << "Error: data_NPM table does not exist" << std::endl;
    return false;
  }
  if (sqlite3_prepare_v2(db,
                         "SELECT AVG(PM10), AVG(PM25), AVG(PM1) FROM "
                         "(SELECT PM10, PM25, PM1 FROM data_NPM "
                         "ORDER BY rowid DESC LIMIT 6);",
                         -1, &stmt, nullptr) != SQLITE_OK) {
    std::cerr << "SQL error preparing query: " << sqlite3_errmsg(db)
              << std::endl;
    return false;
  }
  bool found = StepYieldsRow(stmt);
  if (found) {
    pm10 = static_cast<float>(sqlite3_column_double(stmt, 0));
    pm25 = static_cast<float>(sqlite3_column_double(stmt, 1));
    pm1 = static_cast<float>(sqlite3_column_double(stmt, 2));
    std::cout << "  Retrieved NPM values - PM10: " << pm10
              << ", PM2.5: " << pm25 << ", PM1: " << pm1 << std::endl;
  } else {
    std::cerr << "  No NPM data found in database" << std::endl;
  }
  sqlite3_finalize(stmt);
  return found;
}

bool get_co2_data(sqlite3 *db, float &co2) {
  std::cout << get_current_time() << " - Querying CO2 data from database..."
            << std::endl;
  sqlite3_stmt *stmt = nullptr;
  if (sqlite3_prepare_v2(db,
                         "SELECT CO2 FROM data_CO2 ORDER BY rowid DESC LIMIT 1",
                         -1, &stmt, nullptr) != SQLITE_OK) {
    std::cerr << "  Error preparing CO2 query: " << sqlite3_errmsg(db)
              << std::endl;
    // Only to explain the failure: is the table there at all?
    if (sqlite3_prepare_v2(db,
                           "SELECT name FROM sqlite_master WHERE type='table' "
                           "AND name='data_CO2';",
                           -1, &stmt, nullptr) != SQLITE_OK) {
      return false;
    }
    if (TableListed(stmt)) {
      std::cout << "  data_CO2 table exists but query failed" << std::endl;
    } else {
      std::cout << "  data_CO2 table does not exist in database" << std::endl;
    }
    return false;
  }
  bool found = StepYieldsRow(stmt);
  if (found) {
    co2 = static_cast<float>(sqlite3_column_double(stmt, 0));
    std::cout << "  Retrieved CO2 value from data_CO2: " << co2 << " ppm"
              << std::endl;
  } else {
    std::cout << "  No data found in data_CO2 table" << std::endl;
  }
  sqlite3_finalize(stmt);
  return found;
}

}  // namespace air_display
