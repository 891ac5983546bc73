/*
 * Opens the station's SQLite database, follows it when its file is replaced, and makes its texts
 * printable. StationConnection opens and configures a handle, then notes the file's device and
 * inode; Replaced() compares the path with these, and Reopen() moves to the new file. Statement
 * wraps one query and keeps "no row" apart from "could not be read".
 */
#include "station-database.h"

#include <errno.h>
#include <sys/stat.h>

#include <iostream>
#include <string>

namespace station {

namespace {

// The length of the valid UTF-8 sequence at `s` (of `left` bytes) and the
// code point it encodes; 0 when the byte begins none.
int Utf8Sequence(const unsigned char *s, size_t left, unsigned *code) {
  int length;
  // The smallest code point that needs this length. It rejects overlong forms: the bytes c0 80
  // decode to 0, below 0x80.
  unsigned min;
  if (s[0] < 0x80) {
    *code = s[0];
    return 1;
  } else if ((s[0] & 0xe0) == 0xc0) {
    length = 2, *code = s[0] & 0x1f, min = 0x80;
  } else if ((s[0] & 0xf0) == 0xe0) {
    length = 3, *code = s[0] & 0x0f, min = 0x800;
  } else if ((s[0] & 0xf8) == 0xf0) {
    length = 4, *code = s[0] & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  // Must come before the loop, which reads length - 1 more bytes.
  if (left < static_cast<size_t>(length)) return 0;
  for (int i = 1; i < length; ++i) {
    if ((s[i] & 0xc0) != 0x80) return 0;
    *code = (*code << 6) | (s[i] & 0x3f);
  }
  // UTF-16 surrogates are not valid in UTF-8: ed a0 80 gives 0xd800 and is refused.
  const bool surrogate = *code >= 0xd800 && *code <= 0xdfff;
  return *code < min || *code > 0x10ffff || surrogate ? 0 : length;
}

}  // namespace

// Null gives an empty string. Backslashes are doubled, so an escape in the result cannot be
// confused with the same characters in the text.
std::string Printable(const char *text) {
  if (text == nullptr) return std::string();
  static const char kHex[] = "0123456789abcdef";
  const auto *s = reinterpret_cast<const unsigned char *>(text);
  size_t left = std::char_traits<char>::length(text);
  std::string out;
  // Writes two hex digits, 0x1b as "1b"; the value must stay below 0x100 to index kHex.
  auto escape = [&](const char *prefix, unsigned byte) {
    out += prefix;
    out += kHex[byte >> 4];
    out += kHex[byte & 15];
  };
  while (left > 0) {
    unsigned code;
    const int length = Utf8Sequence(s, left, &code);
    if (length == 0) {
      escape("\\x", s[0]);
      // Skips only the bad byte, so a valid character right after it is kept.
      ++s, --left;
      continue;
    }
    if (code == '\\') {
      out += "\\\\";
    } else if (code == '\n') {
      out += "\\n";
    } else if (code == '\t') {
      out += "\\t";
    } else if (code == '\r') {
      out += "\\r";
    } else if (code < 0x20 || code == 0x7f) {
      escape("\\x", code);
    } else if (code >= 0x80 && code < 0xa0) {
      // Written as a code point, since \x85 would stand for a stray byte 0x85.
      escape("\\u00", code);
    } else {
      out.append(reinterpret_cast<const char *>(s), length);
    }
    s += length;
    left -= length;
  }
  return out;
}

std::string ErrorText(sqlite3 *db) { return Printable(sqlite3_errmsg(db)); }

sqlite3 *OpenStationDatabase(const std::string &path) {
  sqlite3 *db = nullptr;
  // Without SQLITE_OPEN_CREATE a missing file is an error instead of a new empty database.
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) !=
      SQLITE_OK) {
    std::cerr << "Error opening SQLite database: " << ErrorText(db)
              << std::endl;
    // SQLite usually hands out a handle even when opening fails. It holds the message, so it is
    // closed only after that is printed.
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
  // Lets the caller tell a table that is absent from a database that could not be read.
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

// SQLite calls this while a statement runs, and a nonzero result interrupts it. With work_left_ at
// 2 the third call stops the statement; a cleared running flag stops it at the next call.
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
  // SQLite keeps this object's address, so the object must stay in place while the handle is open.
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

// Other failures, such as a denied directory, do not count as missing.
bool StationConnection::Missing() const {
  struct stat st;
  return stat(path_.c_str(), &st) != 0 && errno == ENOENT;
}

bool StationConnection::Replaced() const {
  struct stat st;
  // A path that cannot be looked up counts as replaced too; Missing() singles out the deleted
  // file.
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
  // Opened before the old handle is closed, so a failure leaves the old connection in use.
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

// False means the end of the rows or a failure, which failed() tells apart; a later good step does
// not reset it.
bool Statement::Step() {
  if (!prepared_) return false;
  const int rc = sqlite3_step(stmt_);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) failed_ = true;
  return rc == SQLITE_ROW;
}

// A NULL column reads as 0.
float Statement::Float(int column) const {
  return static_cast<float>(sqlite3_column_double(stmt_, column));
}

// Null for a NULL column. SQLite owns the text, which lasts only until the next Step() or the
// statement's end.
const char *Statement::Text(int column) const {
  return reinterpret_cast<const char *>(sqlite3_column_text(stmt_, column));
}

}  // namespace station
