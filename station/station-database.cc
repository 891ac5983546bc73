#include "station-database.h"

#include <iostream>

namespace station {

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

Statement::Statement(sqlite3 *db, const char *sql)
    : prepared_(sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) == SQLITE_OK) {
}

// A statement that failed to prepare is null, and finalizing it does nothing.
Statement::~Statement() { sqlite3_finalize(stmt_); }

bool Statement::Step() {
  return prepared_ && sqlite3_step(stmt_) == SQLITE_ROW;
}

float Statement::Float(int column) const {
  return static_cast<float>(sqlite3_column_double(stmt_, column));
}

const char *Statement::Text(int column) const {
  return reinterpret_cast<const char *>(sqlite3_column_text(stmt_, column));
}

}  // namespace station
