#include "station-database.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "testing/test-database.h"

namespace {

using station::Statement;
using station::StationConnection;
using testing_support::CaptureConsole;
using testing_support::ScratchDatabase;
using testing_support::TempDir;

// No statement of the connection is left unfinalized.
bool AllFinalized(sqlite3 *db) {
  // SQLite lists a connection's statements until they are finalized; asking for the one after null
  // gives the first, so null means the list is empty.
  return sqlite3_next_stmt(db, nullptr) == nullptr;
}

// A database file of its own with one CO2 value, in rollback-journal mode
// (there a writer's exclusive lock keeps readers out).
std::string DatabaseWithCo2(const TempDir &dir, const std::string &name,
                            double co2) {
  const std::string path = dir.File(name);
  testing_support::TestDatabase db(path);
  db.Exec(std::string(station::kStationSchema) +
          testing_support::InsertCo2(co2));
  return path;
}

// The newest CO2 value as `db` reads it; -1 when the read fails.
float NewestCo2(sqlite3 *db) {
  Statement newest(db, "SELECT CO2 FROM data_CO2 ORDER BY rowid DESC LIMIT 1");
  // A NULL value would read as 0, so -1 stands apart from it as well as from the positive values
  // stored here.
  return newest.Step() ? newest.Float(0) : -1;
}

TEST(StationSchema, HoldsWhatTheProgramsRead) {
  ScratchDatabase db("");
  const char *queries[] = {
      "SELECT PM10, PM25, PM1 FROM data_NPM ORDER BY rowid DESC LIMIT 6",
      "SELECT CO2 FROM data_CO2 ORDER BY rowid DESC LIMIT 1",
      "SELECT value FROM config_table WHERE key='WIFI_status'",
  };
  for (const char *sql : queries) {
    EXPECT_TRUE(Statement(db.handle(), sql).prepared()) << sql;
  }
  // A row takes its time stamp by itself, and a key is kept once.
  auto exec = [&](const char *sql) {
    return sqlite3_exec(db.handle(), sql, nullptr, nullptr, nullptr);
  };
  ASSERT_EQ(SQLITE_OK, exec("INSERT INTO data_CO2 (CO2) VALUES (415);"
                            "INSERT INTO config_table VALUES ('k', 'a');"));
  // The second 'k' is refused instead of overwriting 'a'. Extended result codes are off by
  // default, so the plain SQLITE_CONSTRAINT comes back.
  EXPECT_EQ(SQLITE_CONSTRAINT,
            exec("INSERT INTO config_table VALUES ('k', 'b');"));
  // IS NOT NULL yields 1 or 0, which keeps the check independent of the clock.
  Statement stamp(db.handle(), "SELECT timestamp IS NOT NULL FROM data_CO2");
  ASSERT_TRUE(stamp.Step());
  EXPECT_EQ(1, stamp.Float(0));
}

TEST(Statement, StepsRowsAndReadsColumns) {
  ScratchDatabase db(
      "INSERT INTO config_table VALUES ('a', '12.5');"
      "INSERT INTO config_table VALUES ('b', NULL);");
  {
    // The value is selected twice so that text and number are read from separate columns: SQLite
    // may convert a column's value in place when it is read as another type.
    Statement rows(db.handle(),
                   "SELECT key, value, value FROM config_table ORDER BY key");
    ASSERT_TRUE(rows.prepared());
    ASSERT_TRUE(rows.Step());
    EXPECT_STREQ("a", rows.Text(0));
    EXPECT_STREQ("12.5", rows.Text(1));
    EXPECT_FLOAT_EQ(12.5f, rows.Float(2));
    ASSERT_TRUE(rows.Step());
    EXPECT_EQ(nullptr, rows.Text(1)) << "NULL reads as no text";
    EXPECT_EQ(0.0f, rows.Float(2)) << "NULL reads as 0";
    EXPECT_FALSE(rows.Step()) << "no third row";
    // Running out of rows does not finalize a statement; the end of the block does, through the
    // destructor.
    EXPECT_FALSE(AllFinalized(db.handle()));
  }
  EXPECT_TRUE(AllFinalized(db.handle()));
}

TEST(Statement, ThatDoesNotPrepareYieldsNoRow) {
  ScratchDatabase db("");
  Statement missing(db.handle(), "SELECT x FROM no_such_table");
  EXPECT_FALSE(missing.prepared());
  EXPECT_FALSE(missing.Step());
  // The message is still that of the failed prepare, because Step() on an unprepared statement
  // leaves the connection's last error alone.
  EXPECT_NE(std::string::npos,
            std::string(sqlite3_errmsg(db.handle())).find("no_such_table"));
}

TEST(Statement, OnABusyDatabaseYieldsNoRow) {
  ScratchDatabase db("INSERT INTO data_CO2 (CO2) VALUES (415);");
  testing_support::TestDatabase writer(
      sqlite3_db_filename(db.handle(), "main"));
  ASSERT_TRUE(writer.Exec("BEGIN EXCLUSIVE;"));
  Statement newest(db.handle(), "SELECT CO2 FROM data_CO2");
  EXPECT_FALSE(newest.Step());
  writer.Exec("COMMIT;");
}

TEST(Printable, EscapesWhatCouldEndALineOrSteerTheTerminal) {
  const struct {
    const char *text;
    const char *printed;
  } cases[] = {
      {"data_NPM", "data_NPM"},
      {"a\nb\r\tc", "a\\nb\\r\\tc"},
      {"\x1b[31mred\x7f", "\\x1b[31mred\\x7f"},
      {"back\\slash", "back\\\\slash"},
      // UTF-8 stays; its C1 controls (CSI U+009B) do not; a byte that
      // belongs to no sequence is shown as a byte.
      {"CO\u2082 \u00b5g/m\u00b3", "CO\u2082 \u00b5g/m\u00b3"},
      {"\xc2\x9b" "2J", "\\u009b2J"},
      {"\x9b" "2J \xff \xc2", "\\x9b2J \\xff \\xc2"},
      {"\xed\xa0\x80", "\\xed\\xa0\\x80"},  // A surrogate.
      {"\xc0\xaf", "\\xc0\\xaf"},              // An overlong '/'.
      {"", ""},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(c.printed, station::Printable(c.text)) << c.text;
  }
  EXPECT_EQ("", station::Printable(nullptr));
}

// The file is the station writer's to make, with its owner and mode: a
// display program that made it (as root) would lock the writer out.
TEST(OpenStationDatabase, NeverCreatesAMissingFile) {
  TempDir dir;
  const std::string path = dir.File("sensors.db");
  sqlite3 *db = reinterpret_cast<sqlite3 *>(1);
  const auto console =
      CaptureConsole([&] { db = station::OpenStationDatabase(path); });
  EXPECT_EQ(nullptr, db);
  EXPECT_EQ("Error opening SQLite database: unable to open database file\n",
            console.err);
  struct stat st;
  EXPECT_NE(0, stat(path.c_str(), &st)) << "no file was made";

  StationConnection connection(path, 5);
  CaptureConsole([&] { EXPECT_FALSE(connection.Open()); });
  EXPECT_FALSE(connection.is_open());
  EXPECT_TRUE(connection.Missing());
  EXPECT_NE(0, stat(path.c_str(), &st)) << "no file was made";
  // The writer makes it later: the next try opens it.
  DatabaseWithCo2(dir, "sensors.db", 415);
  EXPECT_FALSE(connection.Missing());
  ASSERT_TRUE(connection.Open());
  EXPECT_EQ(415, NewestCo2(connection.get()));
}

// Something at the path that is no database file is not missing.
TEST(StationConnection, TellsAMissingFileFromOneThatCannotBeOpened) {
  TempDir dir;
  mkdir(dir.File("sensors.db").c_str(), 0755);
  StationConnection directory(dir.File("sensors.db"), 5);
  CaptureConsole([&] { EXPECT_FALSE(directory.Open()); });
  EXPECT_FALSE(directory.Missing());
  StationConnection no_dir(dir.File("no-such-dir/sensors.db"), 5);
  EXPECT_TRUE(no_dir.Missing());
}

TEST(OpenStationDatabase, SaysWhyItCannotOpen) {
  TempDir dir;
  // Starts as a non-null marker, never dereferenced, so that the null below must come from the
  // call.
  sqlite3 *db = reinterpret_cast<sqlite3 *>(1);
  const auto console = CaptureConsole([&] {
    db = station::OpenStationDatabase(dir.File("no-such-dir/sensors.db"));
  });
  EXPECT_EQ(nullptr, db);
  EXPECT_EQ("Error opening SQLite database: unable to open database file\n",
            console.err);
  EXPECT_EQ("", console.out);
}

// A query without end, and one of 100000 rows (about 1.7 million steps).
const char kEndlessQuery[] =
    "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) "
    "SELECT count(*) FROM c";
// Interrupts the connection's query after 30 s, so that a test of a
// query without end fails instead of hanging.
class Watchdog {
 public:
  explicit Watchdog(sqlite3 *db)
      : thread_([this, db] {
          std::unique_lock<std::mutex> lock(mutex_);
          if (!done_.wait_for(lock, std::chrono::seconds(30),
                              [this] { return finished_; })) {
            sqlite3_interrupt(db);
          }
        }) {}
  ~Watchdog() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      finished_ = true;
    }
    done_.notify_one();
    thread_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable done_;
  bool finished_ = false;
  std::thread thread_;
};

long CountTo100000(sqlite3 *db) {
  Statement count(db,
                  "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 "
                  "FROM c WHERE x < 100000) SELECT count(*) FROM c");
  return count.Step() ? static_cast<long>(count.Float(0)) : -1;
}

// A writer's lock that ends within the busy timeout (a tenth of the cycle)
// is waited for; one that lasts longer fails the read, as a failure.
TEST(StationConnection, WaitsForTheWritersLockUpToATenthOfTheCycle) {
  TempDir dir;
  const std::string path = DatabaseWithCo2(dir, "sensors.db", 415);
  StationConnection reader(path, 5);  // 500 ms
  ASSERT_TRUE(reader.Open());
  testing_support::TestDatabase writer(path);
  ASSERT_TRUE(writer.Exec("BEGIN EXCLUSIVE;"));
  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    writer.Exec("COMMIT;");
  });
  EXPECT_EQ(415, NewestCo2(reader.get())) << "waited for the commit";
  release.join();

  ASSERT_TRUE(writer.Exec("BEGIN EXCLUSIVE;"));
  Statement newest(reader.get(), "SELECT CO2 FROM data_CO2");
  EXPECT_FALSE(newest.Step());
  EXPECT_TRUE(newest.failed()) << "a lock past the timeout is a failed read";
  writer.Exec("COMMIT;");
}

// How long a read waits for a lock that is never released before it fails:
// a tenth of the cycle (no sooner, and not many times longer).
TEST(StationConnection, GivesUpOnAHeldLockAfterATenthOfTheCycle) {
  TempDir dir;
  const std::string path = DatabaseWithCo2(dir, "sensors.db", 415);
  testing_support::TestDatabase writer(path);
  for (int cycle_seconds : {2, 10}) {
    SCOPED_TRACE(testing::Message() << "cycle " << cycle_seconds << " s");
    StationConnection reader(path, cycle_seconds);
    ASSERT_TRUE(reader.Open());
    ASSERT_TRUE(writer.Exec("BEGIN EXCLUSIVE;"));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(-1, NewestCo2(reader.get()));
    const long waited_ms = static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - start)
            .count());
    writer.Exec("COMMIT;");
    const long timeout_ms = cycle_seconds * 100;
    EXPECT_GE(waited_ms, timeout_ms * 8 / 10);
    EXPECT_LE(waited_ms, timeout_ms * 2 + 500);
  }
}

// A value longer than the bound is not loaded: its read fails. substr() in
// the query would still load the whole value first.
TEST(StationConnection, RefusesValuesBeyondTheLengthBound) {
  TempDir dir;
  const std::string path = dir.File("sensors.db");
  testing_support::TestDatabase(path).Exec(
      std::string(station::kStationSchema) +
      "INSERT INTO config_table VALUES ('at', printf('%.*c', " +
      std::to_string(station::kMaxValueBytes) +
      ", 'x'));"
      "INSERT INTO config_table VALUES ('beyond', printf('%.*c', " +
      std::to_string(station::kMaxValueBytes + 1) + ", 'x'));");
  StationConnection reader(path, 5);
  ASSERT_TRUE(reader.Open());
  Statement at(reader.get(),
               "SELECT length(value) FROM config_table WHERE key='at'");
  ASSERT_TRUE(at.Step()) << sqlite3_errmsg(reader.get());
  EXPECT_EQ(station::kMaxValueBytes, at.Float(0));
  Statement beyond(reader.get(),
                   "SELECT substr(value, 1, 10) FROM config_table "
                   "WHERE key='beyond'");
  EXPECT_FALSE(beyond.Step());
  EXPECT_TRUE(beyond.failed());
  EXPECT_EQ(SQLITE_TOOBIG, sqlite3_errcode(reader.get()));
}

TEST(Statement, TellsAFailedReadFromAMissingTableOrNoRow) {
  TempDir dir;
  const std::string path = dir.File("garbage.db");
  FILE *f = fopen(path.c_str(), "wb");
  ASSERT_NE(nullptr, f);
  fputs("this is no database, and it is long enough to have a header", f);
  fclose(f);
  StationConnection garbage(path, 5);
  // Opening succeeds because SQLite does not look at the file's header until a statement needs the
  // schema; the garbage shows up in the read below.
  ASSERT_TRUE(garbage.Open());
  Statement on_garbage(garbage.get(), "SELECT CO2 FROM data_CO2");
  EXPECT_FALSE(on_garbage.Step());
  EXPECT_TRUE(on_garbage.failed());

  ScratchDatabase empty("");
  Statement missing(empty.handle(), "SELECT x FROM no_such_table");
  EXPECT_FALSE(missing.failed()) << "a missing table is an answer";
  Statement no_row(empty.handle(), "SELECT CO2 FROM data_CO2");
  EXPECT_FALSE(no_row.Step());
  EXPECT_FALSE(no_row.failed()) << "so is an empty table";
}

// A query that would run on is cut off when the cycle's work budget is
// spent, and the budget is the whole cycle's: the next read of that cycle
// fails too, the first read of the next cycle works.
TEST(StationConnection, EndsAQueryThatRunsOnWhenTheCyclesWorkIsSpent) {
  TempDir dir;
  const std::string path = DatabaseWithCo2(dir, "sensors.db", 415);
  StationConnection reader(path, 5);
  ASSERT_TRUE(reader.Open());
  const auto start = std::chrono::steady_clock::now();
  Statement endless(reader.get(), kEndlessQuery);
  {
    Watchdog watchdog(reader.get());
    EXPECT_FALSE(endless.Step());
  }
  EXPECT_TRUE(endless.failed());
  EXPECT_EQ(SQLITE_INTERRUPT, sqlite3_errcode(reader.get()));
  // Generous: a tenth of a second here, far more under a sanitizer.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  EXPECT_EQ(-1, CountTo100000(reader.get())) << "the cycle's budget is spent";
  reader.BeginCycle();
  EXPECT_EQ(415, NewestCo2(reader.get()));
  EXPECT_EQ(100000, CountTo100000(reader.get()))
      << "a read far beyond the station's own fits in a cycle";
}

// A stop ends a query in progress at once, long before the budget is spent.
TEST(StationConnection, EndsAQueryInProgressWhenTheProgramStops) {
  TempDir dir;
  const std::string path = DatabaseWithCo2(dir, "sensors.db", 415);
  std::atomic<bool> running(true);
  StationConnection reader(path, 5, &running);
  ASSERT_TRUE(reader.Open());
  running = false;
  const auto start = std::chrono::steady_clock::now();
  Statement endless(reader.get(), kEndlessQuery);
  {
    Watchdog watchdog(reader.get());
    EXPECT_FALSE(endless.Step());
  }
  EXPECT_EQ(SQLITE_INTERRUPT, sqlite3_errcode(reader.get()));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  running = true;
  EXPECT_EQ(100000, CountTo100000(reader.get()))
      << "the stop spent next to nothing of the budget";
}

// The station's software may replace its database: the connection notices
// that the path names another file, and follows it.
TEST(StationConnection, FollowsADatabaseReplacedUnderIt) {
  const struct {
    const char *name;
    std::function<void(const std::string &path, const TempDir &dir)> replace;
    bool reopens;
  } cases[] = {
      {"deleted and recreated",
       [](const std::string &path, const TempDir &dir) {
         unlink(path.c_str());
         rename(DatabaseWithCo2(dir, "other.db", 900).c_str(), path.c_str());
       },
       true},
      {"renamed over",
       [](const std::string &path, const TempDir &dir) {
         rename(DatabaseWithCo2(dir, "other.db", 900).c_str(), path.c_str());
       },
       true},
      {"turned into a directory",
       [](const std::string &path, const TempDir &) {
         unlink(path.c_str());
         mkdir(path.c_str(), 0755);
       },
       false},
      {"deleted",
       [](const std::string &path, const TempDir &) { unlink(path.c_str()); },
       false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = DatabaseWithCo2(dir, "sensors.db", 415);
    StationConnection reader(path, 5);
    ASSERT_TRUE(reader.Open());
    EXPECT_FALSE(reader.Replaced());
    testing_support::TestDatabase(path).Exec(testing_support::InsertCo2(416));
    EXPECT_FALSE(reader.Replaced()) << "written to is not replaced";

    c.replace(path, dir);
    EXPECT_TRUE(reader.Replaced());
    bool reopened = true;
    const auto console = CaptureConsole([&] { reopened = reader.Reopen(); });
    EXPECT_EQ(c.reopens, reopened);
    if (c.reopens) {
      EXPECT_EQ("", console.err);
      EXPECT_EQ(900, NewestCo2(reader.get()));
      EXPECT_FALSE(reader.Replaced());
    } else {
      EXPECT_EQ("Error opening SQLite database: unable to open database file\n",
                console.err);
      EXPECT_EQ(416, NewestCo2(reader.get())) << "the old connection stays";
      EXPECT_TRUE(reader.Replaced()) << "and is tried again";
      struct stat st;
      EXPECT_FALSE(stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
          << "no file is created in its place";
    }
  }
}

// In WAL mode the last connection to a file checkpoints it at close and
// deletes its -wal and -shm by name: closing the replaced file that way
// would delete the new file's, with the commits that are only in them.
TEST(StationConnection, ClosingTheReplacedFileLeavesTheNewFilesJournalAlone) {
  TempDir dir;
  const std::string path = dir.File("sensors.db");
  testing_support::TestDatabase(path).Exec(
      std::string("PRAGMA journal_mode=WAL;") + station::kStationSchema +
      testing_support::InsertCo2(415));
  StationConnection reader(path, 5);
  ASSERT_TRUE(reader.Open());
  EXPECT_EQ(415, NewestCo2(reader.get()));

  const std::string other = dir.File("other.db");
  testing_support::TestDatabase(other).Exec(
      std::string("PRAGMA journal_mode=WAL;") + station::kStationSchema +
      testing_support::InsertCo2(900));
  ASSERT_EQ(0, rename(other.c_str(), path.c_str()));
  // The station's writer keeps its connection: 901 stays in the -wal.
  testing_support::TestDatabase writer(path);
  writer.Exec(testing_support::InsertCo2(901));

  ASSERT_TRUE(reader.Replaced());
  ASSERT_TRUE(reader.Reopen());
  EXPECT_EQ(901, NewestCo2(reader.get()));
  EXPECT_EQ(901, NewestCo2(writer.handle()));
}

}  // namespace
