#include "station-database.h"

#include <errno.h>
#include <sys/stat.h>

#include <iostream>

namespace station {

sqlite3 *OpenStationDatabase(const std::string &path) {
  sqlite3 *db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) !=
      SQLITE_OK) {
    std::cerr << "Error opening SQLite database: " << sqlite3_errmsg(db)
              << std::endl;
    sqlite3_close(db);
    return nullptr;
  }
  return db;
}

bool HasTable(sqlite3 *db, const char *name, bool *failed) {
  Statement table(db,
                  "SELECT 1 FROM sqlite_master WHERE type='table' AND name=?;");
  sqlite3_bind_text(table.get(), 1, name, -1, SQLITE_STATIC);
  const bool found = table.Step();
  if (failed != nullptr) *failed = !table.prepared() || table.failed();
  return found;
}

StationConnection::StationConnection(const std::string &path, int cycle_seconds,
                                     const std::atomic<bool> *running)
    : path_(path), busy_timeout_ms_(cycle_seconds * 100), running_(running) {}

StationConnection::~StationConnection() { Close(); }

void StationConnection::Close() {
  sqlite3_close(db_);
  db_ = nullptr;
}

int StationConnection::CheckProgress(void *connection) {
  auto *self = static_cast<StationConnection *>(connection);
  if (self->running_ != nullptr && !*self->running_) return 1;
  return --self->work_left_ < 0 ? 1 : 0;
}

sqlite3 *StationConnection::OpenConfigured() {
  sqlite3 *db = OpenStationDatabase(path_);
  if (db == nullptr) return nullptr;
  sqlite3_busy_timeout(db, busy_timeout_ms_);
  sqlite3_limit(db, SQLITE_LIMIT_LENGTH, kMaxValueBytes);
  sqlite3_progress_handler(db, kStepsPerCheck, CheckProgress, this);
  return db;
}

void StationConnection::NoteOpenedFile() {
  struct stat st;
  if (stat(path_.c_str(), &st) == 0) {
    dev_ = st.st_dev;
    ino_ = st.st_ino;
  }
}

bool StationConnection::Open() {
  BeginCycle();
  db_ = OpenConfigured();
  if (db_ == nullptr) return false;
  NoteOpenedFile();
  return true;
}

bool StationConnection::Missing() const {
  struct stat st;
  return stat(path_.c_str(), &st) != 0 && errno == ENOENT;
}

bool StationConnection::Replaced() const {
  struct stat st;
  if (stat(path_.c_str(), &st) != 0) return true;
  if (st.st_dev != dev_ || st.st_ino != ino_) return true;
  // Also what SQLite knows of the file it holds, in case the path changed
  // between the open and the stat above.
  int moved = 0;
  return sqlite3_file_control(db_, "main", SQLITE_FCNTL_HAS_MOVED, &moved) ==
             SQLITE_OK &&
         moved != 0;
}

bool StationConnection::Reopen() {
  sqlite3 *fresh = OpenConfigured();
  if (fresh == nullptr) return false;
  // SQLite does not checkpoint a moved file at close, so the new file's
  // -wal and -shm, which have the same names, stay.
  sqlite3_close(db_);
  db_ = fresh;
  NoteOpenedFile();
  return true;
}

Statement::Statement(sqlite3 *db, const char *sql) {
  const int rc = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr);
  prepared_ = rc == SQLITE_OK;
  // SQLITE_ERROR is the SQL's own fault (no such table); anything else says
  // the database could not be read.
  failed_ = !prepared_ && (rc & 0xff) != SQLITE_ERROR;
}

// A statement that failed to prepare is null, and finalizing it does nothing.
Statement::~Statement() { sqlite3_finalize(stmt_); }

bool Statement::Step() {
  if (!prepared_) return false;
  const int rc = sqlite3_step(stmt_);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) failed_ = true;
  return rc == SQLITE_ROW;
}

float Statement::Float(int column) const {
  return static_cast<float>(sqlite3_column_double(stmt_, column));
}

const char *Statement::Text(int column) const {
  return reinterpret_cast<const char *>(sqlite3_column_text(stmt_, column));
}

}  // namespace station
