#include "station-readings.h"

#include <iostream>

#include "console-log.h"

namespace air_net_display {

namespace {

// Prepares `sql` and steps it once; `on_row` reads the row. False when
// preparing failed (nothing to finalize then) or no row came.
template <typename OnRow>
bool ReadNewestRow(sqlite3 *db, const char *sql, bool *prepared, OnRow on_row) {
  sqlite3_stmt *stmt = nullptr;
  *prepared = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK;
  if (!*prepared) return false;
  bool row = sqlite3_step(stmt) == SQLITE_ROW;
  if (row) on_row(stmt);
  sqlite3_finalize(stmt);
  return row;
}

// The state stored under one key of config_table. A NULL value reads as
// "unknown", like a missing row.
bool ReadLinkState(sqlite3 *db, const char *sql, std::string &state) {
  bool prepared;
  bool row = ReadNewestRow(db, sql, &prepared, [&](sqlite3_stmt *stmt) {
    const unsigned char *text = sqlite3_column_text(stmt, 0);
    state = text ? reinterpret_cast<const char *>(text) : "unknown";
  });
  if (prepared && !row) state = "unknown";
  return row;
}

}  // namespace

bool get_sensor_data(sqlite3 *db, float &pm25, float &pm10, float &co2) {
  log("BLUE", "Querying sensor data from database...");
  bool prepared;
  bool pm_found = ReadNewestRow(
      db, "SELECT PM25, PM10 FROM data_NPM ORDER BY rowid DESC LIMIT 1",
      &prepared, [&](sqlite3_stmt *stmt) {
        pm25 = static_cast<float>(sqlite3_column_double(stmt, 0));
        pm10 = static_cast<float>(sqlite3_column_double(stmt, 1));
        std::cout << "  Retrieved PM values - PM2.5: " << pm25
                  << ", PM10: " << pm10 << std::endl;
      });
  bool co2_found = ReadNewestRow(
      db, "SELECT CO2 FROM data_CO2 ORDER BY rowid DESC LIMIT 1", &prepared,
      [&](sqlite3_stmt *stmt) {
        co2 = static_cast<float>(sqlite3_column_double(stmt, 0));
        std::cout << "  Retrieved CO2 value: " << co2 << " ppm" << std::endl;
      });
  return pm_found && co2_found;
}

bool get_network_status(sqlite3 *db, std::string &network_status,
                        std::string &wifi_status) {
  bool modem_read = ReadLinkState(
      db, "SELECT value FROM config_table WHERE key='SARA_network_status'",
      network_status);
  ReadLinkState(db, "SELECT value FROM config_table WHERE key='WIFI_status'",
                wifi_status);
  return modem_read;
}

}  // namespace air_net_display
