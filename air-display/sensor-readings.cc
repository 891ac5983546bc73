/*
 * Reads particulate averages and the newest CO2 value through SQLite and reports each query on the
 * console. Both readers make sure that the name belongs to a real table before they run the data
 * query, and they write their references only after a row has arrived, so a caller can keep
 * earlier values when false comes back.
 */
#include "sensor-readings.h"

#include <time.h>

#include <iostream>

#include "station-database.h"

namespace air_display {

std::string get_current_time() {
  time_t now = time(nullptr);
  struct tm local;
  localtime_r(&now, &local);
  // The format gives 19 characters for a four-digit year, plus the terminator.
  char text[32];
  strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

// A busy or locked database counts as no row, like an error.
bool get_npm_data(sqlite3 *db, float &pm10, float &pm25, float &pm1) {
  std::cout << get_current_time() << " - Querying NPM data from database..."
            << std::endl;
  {
    station::Statement table(db,
                             "SELECT name FROM sqlite_master WHERE "
                             "type='table' AND name='data_NPM';");
    if (!table.prepared()) {
      std::cerr << "SQL error checking table: " << station::ErrorText(db)
                << std::endl;
      return false;
    }
    if (!table.Step()) {
      std::cerr << "Error: data_NPM table does not exist" << std::endl;
      return false;
    }
  }
  // The inner query picks the rows before the averaging; a LIMIT beside AVG would only limit the
  // single result row. With six newest PM10 values of 12.5 and an older 99, the result is 12.5.
  station::Statement averages(db,
                              "SELECT AVG(PM10), AVG(PM25), AVG(PM1) FROM "
                              "(SELECT PM10, PM25, PM1 FROM data_NPM "
                              "ORDER BY rowid DESC LIMIT 6);");
  if (!averages.prepared()) {
    std::cerr << "SQL error preparing query: " << station::ErrorText(db)
              << std::endl;
    return false;
  }
  if (!averages.Step()) {
    std::cerr << "  No NPM data found in database" << std::endl;
    return false;
  }
  pm10 = averages.Float(0);
  pm25 = averages.Float(1);
  pm1 = averages.Float(2);
  std::cout << "  Retrieved NPM values - PM10: " << pm10 << ", PM2.5: " << pm25
            << ", PM1: " << pm1 << std::endl;
  return true;
}

bool get_co2_data(sqlite3 *db, float &co2) {
  std::cout << get_current_time() << " - Querying CO2 data from database..."
            << std::endl;
  station::Statement newest(
      db, "SELECT CO2 FROM data_CO2 ORDER BY rowid DESC LIMIT 1");
  // Only a table is read: a view of that name could run any query.
  bool unreadable = false;
  // Preparing compiles the query without running it, so a view is turned away here before its
  // first step. When preparing failed, the check is skipped, and the connection's last error is
  // still that failure when it is printed below.
  if (newest.prepared() && !station::HasTable(db, "data_CO2", &unreadable)) {
    if (unreadable) {  // As a busy step: no row.
      std::cout << "  No data found in data_CO2 table" << std::endl;
      return false;
    }
    std::cerr << "  Error preparing CO2 query: data_CO2 is not a table"
              << std::endl;
    std::cout << "  data_CO2 table does not exist in database" << std::endl;
    return false;
  }
  if (!newest.prepared()) {
    std::cerr << "  Error preparing CO2 query: " << station::ErrorText(db)
              << std::endl;
    // Only to explain the failure: is the table there at all?
    station::Statement table(db,
                             "SELECT name FROM sqlite_master WHERE "
                             "type='table' AND name='data_CO2';");
    if (!table.prepared()) return false;
    if (table.Step()) {
      std::cout << "  data_CO2 table exists but query failed" << std::endl;
    } else {
      std::cout << "  data_CO2 table does not exist in database" << std::endl;
    }
    return false;
  }
  // No row comes from an empty table or from a step that failed; co2 then keeps its value.
  if (!newest.Step()) {
    std::cout << "  No data found in data_CO2 table" << std::endl;
    return false;
  }
  co2 = newest.Float(0);
  std::cout << "  Retrieved CO2 value from data_CO2: " << co2 << " ppm"
            << std::endl;
  return true;
}

}  // namespace air_display
