#include "station-database.h"

#include <gtest/gtest.h>

#include <string>

#include "test-database.h"

namespace {

using dashboard_test::CaptureConsole;
using dashboard_test::ScratchDatabase;
using dashboard_test::TempDir;
using station::Statement;

// No statement of the connection is left unfinalized.
bool AllFinalized(sqlite3 *db) {
  return sqlite3_next_stmt(db, nullptr) == nullptr;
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
  EXPECT_EQ(SQLITE_CONSTRAINT,
            exec("INSERT INTO config_table VALUES ('k', 'b');"));
  Statement stamp(db.handle(), "SELECT timestamp IS NOT NULL FROM data_CO2");
  ASSERT_TRUE(stamp.Step());
  EXPECT_EQ(1, stamp.Float(0));
}

TEST(Statement, StepsRowsAndReadsColumns) {
  ScratchDatabase db(
      "INSERT INTO config_table VALUES ('a', '12.5');"
      "INSERT INTO config_table VALUES ('b', NULL);");
  {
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
    EXPECT_FALSE(AllFinalized(db.handle()));
  }
  EXPECT_TRUE(AllFinalized(db.handle()));
}

TEST(Statement, ThatDoesNotPrepareYieldsNoRow) {
  ScratchDatabase db("");
  Statement missing(db.handle(), "SELECT x FROM no_such_table");
  EXPECT_FALSE(missing.prepared());
  EXPECT_FALSE(missing.Step());
  EXPECT_NE(std::string::npos,
            std::string(sqlite3_errmsg(db.handle())).find("no_such_table"));
}

TEST(Statement, OnABusyDatabaseYieldsNoRow) {
  ScratchDatabase db("INSERT INTO data_CO2 (CO2) VALUES (415);");
  dashboard_test::TestDatabase writer(sqlite3_db_filename(db.handle(), "main"));
  ASSERT_TRUE(writer.Exec("BEGIN EXCLUSIVE;"));
  Statement newest(db.handle(), "SELECT CO2 FROM data_CO2");
  EXPECT_FALSE(newest.Step());
  writer.Exec("COMMIT;");
}

TEST(OpenStationDatabase, CreatesAMissingFile) {
  TempDir dir;
  sqlite3 *db = station::OpenStationDatabase(dir.Path("sensors.db"));
  ASSERT_NE(nullptr, db);
  EXPECT_TRUE(Statement(db, "SELECT 1").Step());
  sqlite3_close(db);
}

TEST(OpenStationDatabase, SaysWhyItCannotOpen) {
  TempDir dir;
  sqlite3 *db = reinterpret_cast<sqlite3 *>(1);
  const auto console = CaptureConsole([&] {
    db = station::OpenStationDatabase(dir.Path("no-such-dir/sensors.db"));
  });
  EXPECT_EQ(nullptr, db);
  EXPECT_EQ("Error opening SQLite database: unable to open database file\n",
            console.err);
  EXPECT_EQ("", console.out);
}

}  // namespace
