// The readings of air-display on real SQLite files.
#include "sensor-readings.h"

#include <gtest/gtest.h>

#include <atomic>
#include <regex>
#include <string>
#include <thread>

#include "station-database.h"
#include "testing/test-database.h"

namespace air_display {
namespace {

using testing_support::InsertCo2;
using testing_support::InsertNpm;
using station::kStationSchema;
using testing_support::TempDir;
using testing_support::TestDatabase;

// No case stores this value, so a reader that writes its outputs and then fails is caught.
constexpr float kUntouched = -99.0f;

// ok has no initializer: ReadNpm sets it from the reader's return value.
struct NpmResult {
  bool ok;
  float pm10 = kUntouched, pm25 = kUntouched, pm1 = kUntouched;
  testing_support::ConsoleOutput output;
};

// The lambda fills r's values while the console is captured; the captured text is stored once the
// call returns. The outputs go in as PM10, PM2.5, PM1, the reverse of InsertNpm's argument order.
NpmResult ReadNpm(sqlite3 *db) {
  NpmResult r;
  r.output = testing_support::CaptureConsole(
      [&] { r.ok = get_npm_data(db, r.pm10, r.pm25, r.pm1); });
  return r;
}

struct Co2Result {
  bool ok;
  float co2 = kUntouched;
  testing_support::ConsoleOutput output;
};

Co2Result ReadCo2(sqlite3 *db) {
  Co2Result r;
  r.output =
      testing_support::CaptureConsole([&] { r.ok = get_co2_data(db, r.co2); });
  return r;
}

// The copies are joined without a separator, so sql must end with its own semicolon. A subquery in
// it runs afresh in each copy, so a rowid computed from MAX or MIN moves on every time.
std::string Repeat(const std::string &sql, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += sql;
  return all;
}

class SensorReadingsTest : public testing::Test {
 protected:
  // db_ uses a file inside dir_, so dir_ must stay declared first: members are built in
  // declaration order and destroyed in reverse, db_ before its directory.
  SensorReadingsTest() : db_(dir_.File("sensors.db")) {}
  TempDir dir_;
  TestDatabase db_;
};

TEST_F(SensorReadingsTest, TimeStampIsLocalTimeToTheSecond) {
  // regex_match takes the whole string, so a trailing newline or a zone suffix would fail. The
  // leading 6 in the seconds admits a leap second's 60.
  EXPECT_TRUE(std::regex_match(
      get_current_time(),
      std::regex(
          "[0-9]{4}-[01][0-9]-[0-3][0-9] [0-2][0-9]:[0-5][0-9]:[0-6][0-9]")));
}

TEST_F(SensorReadingsTest, NpmAveragesOverTheSixNewestRows) {
  struct Case {
    const char *name;
    std::string setup;  // After an empty station schema.
    bool ok;
    float pm10, pm25, pm1;
    const char *out_line;  // Expected in stdout ("" when none).
    const char *err_line;  // Expected as the whole of stderr.
  };
  std::string ten_rows;
  // PM1 is 3i, PM2.5 is 2i and PM10 is i. The newest six rows have i = 5 to 10, mean 7.5, hence
  // 7.5, 15 and 22.5; averaging all ten would give 5.5, 11 and 16.5.
  for (int i = 1; i <= 10; ++i) ten_rows += InsertNpm(3 * i, 2 * i, i);
  // In the rowid case the nines go in at 100 to 600 and move to 50 to 550; six rows of ones follow
  // at 49 down to 44, inserted last but lowest, so they do not count. In the NULL case rows 5 and
  // 6 lose PM1 and row 1 holds 2, giving (2 + 6 + 6 + 6) / 4 = 5. Among the text values 'n/a'
  // counts as 0 but still as a row: (12.25 + 0) / 2 = 6.125.
  const Case cases[] = {
      {"ten rows: only the six newest count", ten_rows, true, 7.5f, 15, 22.5f,
       "  Retrieved NPM values - PM10: 7.5, PM2.5: 15, PM1: 22.5\n", ""},
      {"three rows: all count",
       InsertNpm(1, 2, 4) + InsertNpm(2, 2, 4) + InsertNpm(4, 3, 5), true,
       13.0f / 3, 7.0f / 3, 7.0f / 3,
       "  Retrieved NPM values - PM10: 4.33333, PM2.5: 2.33333, PM1: 2.33333\n",
       ""},
      {"newest is the highest rowid, whatever the order of insertion",
       Repeat("INSERT INTO data_NPM (rowid, PM1, PM25, PM10) VALUES "
              "((SELECT IFNULL(MAX(rowid), 0) FROM data_NPM) + 100, 9, 9, 9);",
              6) +
           "UPDATE data_NPM SET rowid = rowid - 50;" +
           Repeat("INSERT INTO data_NPM (rowid, PM1, PM25, PM10) VALUES "
                  "((SELECT MIN(rowid) FROM data_NPM) - 1, 1, 1, 1);",
                  6),
       true, 9, 9, 9, "  Retrieved NPM values - PM10: 9, PM2.5: 9, PM1: 9\n",
       ""},
      {"empty table: averages of nothing read as 0", "", true, 0, 0, 0,
       "  Retrieved NPM values - PM10: 0, PM2.5: 0, PM1: 0\n", ""},
      {"NULL PM1 in some rows leaves them out of that average only",
       Repeat(InsertNpm(6, 10, 20), 6) +
           "UPDATE data_NPM SET PM1 = NULL WHERE rowid > 4;" +
           "UPDATE data_NPM SET PM1 = 2 WHERE rowid = 1;",
       true, 20, 10, 5,
       "  Retrieved NPM values - PM10: 20, PM2.5: 10, PM1: 5\n", ""},
      {"all NULL reads as 0",
       "INSERT INTO data_NPM (PM1, PM25, PM10) VALUES (NULL, NULL, NULL);",
       true, 0, 0, 0, "PM10: 0, PM2.5: 0, PM1: 0\n", ""},
      {"values stored as text",
       "DROP TABLE data_NPM; CREATE TABLE data_NPM (PM1, PM25, PM10);"
       "INSERT INTO data_NPM VALUES ('1.5', '12.25', '30');"
       "INSERT INTO data_NPM VALUES ('2.5', 'n/a', '40');",
       true, 35, 6.125f, 2, "PM10: 35, PM2.5: 6.125, PM1: 2\n", ""},
      {"missing table", "DROP TABLE data_NPM;", false, kUntouched, kUntouched,
       kUntouched, "", "Error: data_NPM table does not exist\n"},
      {"table without a PM1 column",
       "DROP TABLE data_NPM; CREATE TABLE data_NPM (PM25 REAL, PM10 REAL);",
       false, kUntouched, kUntouched, kUntouched, "",
       "SQL error preparing query: no such column: PM1\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // A database per case, so that a dropped or rebuilt table does not reach the next one.
    testing_support::ScratchDatabase db(c.setup);
    NpmResult r = ReadNpm(db.handle());
    EXPECT_EQ(c.ok, r.ok);
    // For the failing cases these compare with kUntouched, which shows that the outputs were left
    // alone.
    EXPECT_FLOAT_EQ(c.pm10, r.pm10);
    EXPECT_FLOAT_EQ(c.pm25, r.pm25);
    EXPECT_FLOAT_EQ(c.pm1, r.pm1);
    EXPECT_TRUE(std::regex_search(
        r.output.out, std::regex("^[-0-9: ]{19} - Querying NPM data from "
                                 "database...\n")))
        << r.output.out;
    // An empty out_line is found at position 0, so the failing cases check stdout only for its
    // opening line.
    EXPECT_NE(std::string::npos, r.output.out.find(c.out_line)) << r.output.out;
    EXPECT_EQ(c.err_line, r.output.err);
  }
}

// Unlike the averages, an empty table is a failure here, though one that leaves stderr empty. A
// row whose CO2 is NULL is a success.
TEST_F(SensorReadingsTest, Co2IsTheNewestRow) {
  struct Case {
    const char *name;
    std::string setup;
    bool ok;
    float co2;
    const char *out_tail;  // The end of stdout.
    const char *err;       // The whole of stderr.
  };
  // When the query does not prepare, SQLite's reason goes to stderr and the stdout line tells a
  // missing table from a missing column. The first case stores 1200 before 415.5, so the oldest
  // row or an average, 807.75, would fail.
  const Case cases[] = {
      {"newest row", InsertCo2(1200) + InsertCo2(415.5), true, 415.5f,
       "  Retrieved CO2 value from data_CO2: 415.5 ppm\n", ""},
      {"NULL reads as 0", "INSERT INTO data_CO2 (CO2) VALUES (NULL);", true, 0,
       "  Retrieved CO2 value from data_CO2: 0 ppm\n", ""},
      {"value stored as text",
       "DROP TABLE data_CO2; CREATE TABLE data_CO2 (CO2 TEXT);"
       "INSERT INTO data_CO2 VALUES ('612');",
       true, 612, "  Retrieved CO2 value from data_CO2: 612 ppm\n", ""},
      {"empty table", "", false, kUntouched,
       "  No data found in data_CO2 table\n", ""},
      {"missing table", "DROP TABLE data_CO2;", false, kUntouched,
       "  data_CO2 table does not exist in database\n",
       "  Error preparing CO2 query: no such table: data_CO2\n"},
      {"table without a CO2 column",
       "DROP TABLE data_CO2; CREATE TABLE data_CO2 (ppm REAL);", false,
       kUntouched, "  data_CO2 table exists but query failed\n",
       "  Error preparing CO2 query: no such column: CO2\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::ScratchDatabase db(c.setup);
    Co2Result r = ReadCo2(db.handle());
    EXPECT_EQ(c.ok, r.ok);
    EXPECT_FLOAT_EQ(c.co2, r.co2);
    // The whole of stdout must match, so the literal tail has its dots and parentheses escaped
    // first: 415.5 becomes 415\.5.
    EXPECT_TRUE(std::regex_match(
        r.output.out,
        std::regex(
            "[-0-9: ]{19} - Querying CO2 data from database...\n" +
            std::regex_replace(c.out_tail, std::regex("[.()]"), "\\$&"))))
        << r.output.out;
    EXPECT_EQ(c.err, r.output.err);
  }
}

TEST_F(SensorReadingsTest, EmptyDatabaseFileHasNeitherTable) {
  // No schema was ever run on db_, so the file has no tables at all.
  NpmResult npm = ReadNpm(db_.handle());
  EXPECT_FALSE(npm.ok);
  EXPECT_EQ("Error: data_NPM table does not exist\n", npm.output.err);
  Co2Result co2 = ReadCo2(db_.handle());
  EXPECT_FALSE(co2.ok);
  EXPECT_EQ("  Error preparing CO2 query: no such table: data_CO2\n",
            co2.output.err);
}

// SQLite's message quotes the schema, which the database's writer chose:
// it is printed escaped, one line that forges none.
TEST_F(SensorReadingsTest, MessagesQuotingTheSchemaAreEscaped) {
  // The forged entry's name holds a newline, a copy of a success line and an escape sequence. Its
  // SQL text is no CREATE statement, so loading the schema fails with a message that quotes the
  // name.
  ASSERT_TRUE(db_.Exec(
      "PRAGMA writable_schema=ON;"
      "INSERT INTO sqlite_master SELECT 'table', name, name, 0, 'no table' "
      "FROM (SELECT 'x' || char(10) || '  Retrieved NPM values - PM10: 1, "
      "PM2.5: 1, PM1: 1' || char(27) || '[2J' AS name);"));
  // db_ has already loaded its schema; only a new connection has to parse the forged entry.
  TestDatabase reader(dir_.File("sensors.db"));
  NpmResult npm = ReadNpm(reader.handle());
  EXPECT_FALSE(npm.ok);
  EXPECT_EQ(std::string::npos, npm.output.err.find('\x1b')) << npm.output.err;
  // The first newline is also the last character: the message is a single line.
  EXPECT_EQ(npm.output.err.size() - 1, npm.output.err.find('\n'))
      << npm.output.err;
  EXPECT_NE(std::string::npos,
            npm.output.err.find("\\n  Retrieved NPM values - PM10: 1, PM2.5: "
                                "1, PM1: 1\\x1b[2J"))
      << npm.output.err;
}

// A writer holding the file's exclusive lock (rollback journal, no busy
// timeout): the first statement that needs the file meets the lock. A
// connection that has not read the schema yet fails to prepare; one that
// has prepares and then fails the step, which counts as "no row".
TEST_F(SensorReadingsTest, DatabaseLockedByAWriter) {
  ASSERT_TRUE(db_.Exec(std::string(kStationSchema) + InsertNpm(1, 2, 3) +
                       InsertCo2(500)));
  TestDatabase warm(dir_.File("sensors.db"));
  ASSERT_TRUE(ReadNpm(warm.handle()).ok);
  ASSERT_TRUE(ReadCo2(warm.handle()).ok);
  // Opened but not read from: SQLite loads the schema at the first statement that needs it, which
  // here comes after the lock is taken.
  TestDatabase cold(dir_.File("sensors.db"));

  // The new row stays uncommitted until the COMMIT below. The warm connection must have done its
  // reads before this point.
  ASSERT_TRUE(db_.Exec("BEGIN EXCLUSIVE;" + InsertNpm(7, 7, 7)));

  NpmResult npm_cold = ReadNpm(cold.handle());
  EXPECT_FALSE(npm_cold.ok);
  EXPECT_EQ(kUntouched, npm_cold.pm10);
  EXPECT_EQ("SQL error checking table: database is locked\n",
            npm_cold.output.err);
  Co2Result co2_cold = ReadCo2(cold.handle());
  EXPECT_FALSE(co2_cold.ok);
  EXPECT_EQ("  Error preparing CO2 query: database is locked\n",
            co2_cold.output.err);
  EXPECT_EQ(std::string::npos, co2_cold.output.out.find("table"))
      << "the table check cannot run either";

  // The warm connection prepares from its cached schema, and the lock stops the step. The table
  // check then sees no row, so the message says the table does not exist although it does.
  NpmResult npm_warm = ReadNpm(warm.handle());
  EXPECT_FALSE(npm_warm.ok);
  EXPECT_EQ(kUntouched, npm_warm.pm1);
  EXPECT_EQ("Error: data_NPM table does not exist\n", npm_warm.output.err);
  Co2Result co2_warm = ReadCo2(warm.handle());
  EXPECT_FALSE(co2_warm.ok);
  EXPECT_EQ(kUntouched, co2_warm.co2);
  EXPECT_NE(std::string::npos,
            co2_warm.output.out.find("  No data found in data_CO2 table\n"));

  ASSERT_TRUE(db_.Exec("COMMIT;"));
  // The same connection that failed above recovers without being reopened.
  NpmResult after = ReadNpm(cold.handle());
  EXPECT_TRUE(after.ok);
  // Both rows count now: PM10 is (3 + 7) / 2 = 5.
  EXPECT_FLOAT_EQ(5, after.pm10);
}

// In WAL mode readers never wait for the writer: every read sees the last
// committed rows, whatever the writer is doing meanwhile.
TEST_F(SensorReadingsTest, WalDatabaseWithAConcurrentWriter) {
  ASSERT_TRUE(db_.Exec("PRAGMA journal_mode=WAL;" +
                       std::string(kStationSchema) +
                       Repeat(InsertNpm(30, 20, 10) + InsertCo2(800), 6)));
  TestDatabase reader(dir_.File("sensors.db"));

  // An open write transaction is invisible to the reader.
  ASSERT_TRUE(
      db_.Exec("BEGIN IMMEDIATE;" + InsertNpm(90, 90, 90) + InsertCo2(2000)));
  NpmResult npm = ReadNpm(reader.handle());
  EXPECT_TRUE(npm.ok);
  // Had the open transaction's row counted, this would be (5 * 10 + 90) / 6, about 23.3.
  EXPECT_FLOAT_EQ(10, npm.pm10);
  Co2Result co2 = ReadCo2(reader.handle());
  EXPECT_TRUE(co2.ok);
  EXPECT_FLOAT_EQ(800, co2.co2);
  // Frees the write lock for the thread below and leaves only equal rows behind.
  ASSERT_TRUE(db_.Exec("ROLLBACK;"));

  // A writer appending as fast as it can.
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    // The thread has a connection of its own, so the reader meets it only through the file.
    TestDatabase w(dir_.File("sensors.db"));
    while (!stop) {
      // The same values each time, so the averages stay 10, 20 and 30 whichever commit a read
      // sees.
      w.TryExec(InsertNpm(30, 20, 10) + InsertCo2(800));
    }
  });
  for (int i = 0; i < 200; ++i) {
    NpmResult n = ReadNpm(reader.handle());
    Co2Result c = ReadCo2(reader.handle());
    ASSERT_TRUE(n.ok && c.ok) << n.output.err << c.output.err;
    EXPECT_FLOAT_EQ(10, n.pm10);
    EXPECT_FLOAT_EQ(20, n.pm25);
    EXPECT_FLOAT_EQ(30, n.pm1);
    EXPECT_FLOAT_EQ(800, c.co2);
  }
  // Must come before join, which would otherwise wait forever on the loop.
  stop = true;
  writer.join();
}

}  // namespace
}  // namespace air_display
