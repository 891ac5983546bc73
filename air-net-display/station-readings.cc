#include "station-readings.h"

#include <iostream>

#include "console-log.h"
#include "station-database.h"

namespace air_net_display {

namespace {

// Prepares `sql` and steps it once; `on_row` reads the row. False when
// preparing failed or no row came.
template <typename OnRow>
bool ReadNewestRow(sqlite3 *db, const char *sql, bool *prepared, OnRow on_row) {
  station::Statement statement(db, sql);
  *prepared = statement.prepared();
  const bool row = statement.Step();
  if (row) on_row(statement);
  return row;
}

// The state stored under one key of config_table. A NULL value reads as
// "unknown", like a missing row.
bool ReadLinkState(sqlite3 *db, const char *sql, std::string &state) {
  bool prepared;
  bool row =
      ReadNewestRow(db, sql, &prepared, [&](const station::Statement &newest) {
        const char *text = newest.Text(0);
        state = text ? text : "unknown";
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
      &prepared, [&](const station::Statement &row) {
        pm25 = row.Float(0);
        pm10 = row.Float(1);
        std::cout << "  Retrieved PM values - PM2.5: " << pm25
                  << ", PM10: " << pm10 << std::endl;
      });
  bool co2_found = ReadNewestRow(
      db, "SELECT CO2 FROM data_CO2 ORDER BY rowid DESC LIMIT 1", &prepared,
      [&](const station::Statement &row) {
        co2 = row.Float(0);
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
