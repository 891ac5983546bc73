#include "station-readings.h"

#include <iostream>

#include "console-log.h"
#include "station-database.h"

namespace air_net_display {

namespace {

// How one read went: a row, none (no row, or the table is missing), or a
// database that could not be read.
enum class Read { kRow, kNone, kFailed };

// Prepares `sql`, which reads `table`, and steps it once; `on_row` reads the
// row. *prepared tells a missing table from a table without the row. Only a
// table is read: a view of that name could run any query.
template <typename OnRow>
Read ReadNewestRow(sqlite3 *db, const char *table, const char *sql,
                   bool *prepared, OnRow on_row) {
  bool unreadable = false;
  if (!station::HasTable(db, table, &unreadable)) {
    *prepared = false;
    return unreadable ? Read::kFailed : Read::kNone;
  }
  station::Statement statement(db, sql);
  *prepared = statement.prepared();
  if (statement.Step()) {
    on_row(statement);
    return Read::kRow;
  }
  return statement.failed() ? Read::kFailed : Read::kNone;
}

// The state stored under one key of config_table. A NULL value reads as
// "unknown", like a missing row; a missing table or a failed read leaves it.
Read ReadLinkState(sqlite3 *db, const char *sql, std::string &state) {
  bool prepared;
  const Read read = ReadNewestRow(db, "config_table", sql, &prepared,
                                  [&](const station::Statement &newest) {
                                    const char *text = newest.Text(0);
                                    state = text ? text : "unknown";
                                  });
  if (read == Read::kNone && prepared) state = "unknown";
  return read;
}

}  // namespace

bool get_sensor_data(sqlite3 *db, station::Reading &pm25,
                     station::Reading &pm10, station::Reading &co2) {
  log("BLUE", "Querying sensor data from database...");
  bool prepared;
  const Read pm = ReadNewestRow(
      db, "data_NPM",
      "SELECT PM25, PM10 FROM data_NPM ORDER BY rowid DESC LIMIT 1", &prepared,
      [&](const station::Statement &row) {
        pm25 = row.Float(0);
        pm10 = row.Float(1);
        std::cout << "  Retrieved PM values - PM2.5: " << *pm25
                  << ", PM10: " << *pm10 << std::endl;
      });
  if (pm == Read::kNone) pm25 = pm10 = std::nullopt;
  const Read newest_co2 = ReadNewestRow(
      db, "data_CO2", "SELECT CO2 FROM data_CO2 ORDER BY rowid DESC LIMIT 1",
      &prepared, [&](const station::Statement &row) {
        co2 = row.Float(0);
        std::cout << "  Retrieved CO2 value: " << *co2 << " ppm" << std::endl;
      });
  if (newest_co2 == Read::kNone) co2 = std::nullopt;
  return pm == Read::kRow && newest_co2 == Read::kRow;
}

bool get_network_status(sqlite3 *db, std::string &network_status,
                        std::string &wifi_status, bool *failed) {
  const Read modem = ReadLinkState(
      db, "SELECT value FROM config_table WHERE key='SARA_network_status'",
      network_status);
  ReadLinkState(db, "SELECT value FROM config_table WHERE key='WIFI_status'",
                wifi_status);
  if (failed != nullptr) *failed = modem == Read::kFailed;
  return modem == Read::kRow;
}

}  // namespace air_net_display
