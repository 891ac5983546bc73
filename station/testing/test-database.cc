/*
 * Builds SQLite files for tests: ScratchDatabase runs the schema and the caller's setup SQL
 * through TestDatabase::Exec, while the free functions only return SQL text to pass in.
 */
#include "testing/test-database.h"

#include <gtest/gtest.h>


#include "station-database.h"

namespace testing_support {

TestDatabase::TestDatabase(const std::string &path) {
  if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) {
    // SQLite normally sets the handle even when the open fails, so the message is readable here
    // and the destructor must still close it.
    ADD_FAILURE() << "open " << path << ": " << sqlite3_errmsg(db_);
  }
}

TestDatabase::~TestDatabase() { sqlite3_close(db_); }

bool TestDatabase::TryExec(const std::string &sql) {
  return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool TestDatabase::Exec(const std::string &sql) {
  char *error = nullptr;
  if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) == SQLITE_OK) {
    return true;
  }
  ADD_FAILURE() << sql << ": " << (error ? error : "?");
  sqlite3_free(error);
  return false;
}

// dir_ is declared before db_, so the directory exists for the open and goes only after the
// connection closes.
ScratchDatabase::ScratchDatabase(const std::string &setup)
    : db_(dir_.File("sensors.db")) {
  db_.Exec(station::kStationSchema + setup);
}

std::string InsertNpm(double pm1, double pm25, double pm10) {
  // std::to_string keeps six decimals: 12.5 becomes 12.500000.
  return "INSERT INTO data_NPM (PM1, PM25, PM10) VALUES (" +
         std::to_string(pm1) + ", " + std::to_string(pm25) + ", " +
         std::to_string(pm10) + ");";
}

std::string InsertCo2(double co2) {
  return "INSERT INTO data_CO2 (CO2) VALUES (" + std::to_string(co2) + ");";
}

std::string SetConfig(const std::string &key, const std::string &value) {
  return "INSERT OR REPLACE INTO config_table (key, value) VALUES ('" + key +
         "', '" + value + "');";
}

}  // namespace testing_support
