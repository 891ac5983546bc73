// The station database: the tables the station's measuring software keeps,
// a connection to it, and statements that finalize themselves.
#ifndef STATION_STATION_DATABASE_H
#define STATION_STATION_DATABASE_H

#include <sqlite3.h>

#include <string>

namespace station {

// data_NPM, data_CO2 and config_table, as the measuring software creates
// them: the text of station-schema.sql, which the tools read too.
extern const char kStationSchema[];

// sqlite3_open of `path` (read-write, the file created when missing). Null,
// after "Error opening SQLite database: " and SQLite's message on standard
// error, when that fails.
sqlite3 *OpenStationDatabase(const std::string &path);

// One statement, prepared from the whole of `sql`, finalized when it goes.
class Statement {
 public:
  Statement(sqlite3 *db, const char *sql);
  ~Statement();
  Statement(const Statement &) = delete;
  Statement &operator=(const Statement &) = delete;

  bool prepared() const { return prepared_; }
  // One step; true when it yields a row. No row, a busy or locked
  // database, an error and a statement that did not prepare are all false.
  bool Step();
  // Columns of the current row. A NULL reads as 0, and as null text.
  float Float(int column) const;
  const char *Text(int column) const;
  // For what the wrapper does not cover (binding, resetting).
  sqlite3_stmt *get() const { return stmt_; }

 private:
  sqlite3_stmt *stmt_ = nullptr;
  bool prepared_;
};

}  // namespace station

#endif  // STATION_STATION_DATABASE_H
