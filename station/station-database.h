// The station database: the tables the station's measuring software keeps,
// a connection to it, and statements that finalize themselves.
#ifndef STATION_STATION_DATABASE_H
#define STATION_STATION_DATABASE_H

#include <sqlite3.h>

#include <atomic>
#include <string>

namespace station {

// data_NPM, data_CO2 and config_table, as the measuring software creates
// them: the text of station-schema.sql, which the tools read too.
extern const char kStationSchema[];

// Opens `path` for reading and writing, never creating it: the file belongs
// to the station's writer, which makes it with its own owner and mode. Null,
// after "Error opening SQLite database: " and SQLite's message on standard
// error, when that fails (a missing file included).
sqlite3 *OpenStationDatabase(const std::string &path);

// Text from the database (a table name, a value, an SQLite message that
// quotes the schema) as a console line may hold it: a control character
// (C0, DEL, C1) becomes an escape (\n, \t, \r, \x1b; \u009b for a C1
// character in UTF-8), a byte that is no part of valid UTF-8 becomes \xHH,
// and a backslash \\. Such text cannot end a line, forge the next one or
// steer the terminal. A null pointer is the empty text.
std::string Printable(const char *text);

// sqlite3_errmsg(db), Printable.
std::string ErrorText(sqlite3 *db);

// True when `db` holds a table named `name`: a view of that name is no
// table (it could run any query). False too when the schema cannot be read,
// and then *failed (when given) is set.
bool HasTable(sqlite3 *db, const char *name, bool *failed = nullptr);

// The longest string or blob that a dashboard's connection loads: a longer
// value fails its read (SQLITE_TOOBIG) instead of being copied every cycle.
// Far above any value or schema the station keeps.
constexpr int kMaxValueBytes = 1 << 20;

// The work that a dashboard's reads may do in one cycle, in steps of
// SQLite's virtual machine. The station's reads take a few hundred; a
// query that would run on (a view over an endless recursive query, a table
// of millions of rows scanned) is cut off there, after about 0.08 s of one
// core of a desktop machine (a few times that on a Raspberry Pi).
constexpr long kCycleWorkSteps = 10000000;

// A dashboard's connection to the station database, for reading while the
// station's software writes:
// - a read waits for the writer's lock up to a tenth of the cycle;
// - the reads of a cycle do at most kCycleWorkSteps of work, and a read in
//   progress ends as soon as the program's `running` turns false: both fail
//   the read (SQLITE_INTERRUPT);
// - no value longer than kMaxValueBytes is loaded;
// - the file under the path can be replaced (deleted and recreated, renamed
//   over): Replaced() notices, Reopen() follows.
class StationConnection {
 public:
  // `running` (when given) is the program's run flag, cleared by a stop.
  StationConnection(const std::string &path, int cycle_seconds,
                    const std::atomic<bool> *running = nullptr);
  ~StationConnection();
  StationConnection(const StationConnection &) = delete;
  StationConnection &operator=(const StationConnection &) = delete;

  // OpenStationDatabase, then the settings above; false after its message.
  // The cycle's work budget starts afresh.
  bool Open();
  bool is_open() const { return db_ != nullptr; }
  // True when nothing is at the path (a file the writer has yet to make).
  bool Missing() const;
  sqlite3 *get() const { return db_; }
  // A new cycle: the reads get the whole work budget again.
  void BeginCycle() { work_left_ = kCycleWorkSteps / kStepsPerCheck; }
  const std::string &path() const { return path_; }

  // True when the path no longer names the open file (by device and inode):
  // it was deleted, replaced or renamed over, or is something else now.
  bool Replaced() const;
  // Opens the file the path names now (never creating one) and closes the
  // old connection. When that fails the message is printed as at the start
  // and the old connection stays, to be tried again.
  bool Reopen();
  void Close();

 private:
  // How many steps run between two checks of the budget and of `running`.
  static constexpr int kStepsPerCheck = 1000;
  static int CheckProgress(void *connection);

  sqlite3 *OpenConfigured();
  // The identity of the file just opened.
  void NoteOpenedFile();

  const std::string path_;
  const int busy_timeout_ms_;
  const std::atomic<bool> *const running_;
  long work_left_ = 0;
  sqlite3 *db_ = nullptr;
  unsigned long long dev_ = 0, ino_ = 0;
};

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
  // True when the database could not be read: busy or locked past the
  // timeout, not a database, damaged, a value beyond the length bound.
  // A missing table or column (the statement does not prepare) and a
  // result without rows are answers, not failures.
  bool failed() const { return failed_; }
  // Columns of the current row. A NULL reads as 0, and as null text.
  float Float(int column) const;
  const char *Text(int column) const;
  // For what the wrapper does not cover (binding, resetting).
  sqlite3_stmt *get() const { return stmt_; }

 private:
  sqlite3_stmt *stmt_ = nullptr;
  bool prepared_;
  bool failed_ = false;
};

}  // namespace station

#endif  // STATION_STATION_DATABASE_H
