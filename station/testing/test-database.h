// Station databases made up for tests: real SQLite files with the tables the
// station's measuring software keeps.
#ifndef STATION_TESTING_TEST_DATABASE_H
#define STATION_TESTING_TEST_DATABASE_H

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

#include "testing/temp-dir.h"

namespace testing_support {

struct ConsoleOutput {
  std::string out;  // Standard output.
  std::string err;  // Standard error.
};

// What `run` writes on the console.
template <typename Run>
ConsoleOutput CaptureConsole(Run run) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  run();
  ConsoleOutput output;
  output.err = testing::internal::GetCapturedStderr();
  output.out = testing::internal::GetCapturedStdout();
  return output;
}

// One open connection to a database file; fails the test on SQL errors.
class TestDatabase {
 public:
  explicit TestDatabase(const std::string &path);
  ~TestDatabase();
  TestDatabase(const TestDatabase &) = delete;
  TestDatabase &operator=(const TestDatabase &) = delete;

  sqlite3 *handle() const { return db_; }
  // Runs one or more statements; returns false (after a test failure) on
  // an error.
  bool Exec(const std::string &sql);
  // Runs statements that are expected to fail, e.g. on a locked file.
  bool TryExec(const std::string &sql);

 private:
  sqlite3 *db_ = nullptr;
};

// "INSERT INTO data_NPM ..." for one measurement.
std::string InsertNpm(double pm1, double pm25, double pm10);
std::string InsertCo2(double co2);
std::string SetConfig(const std::string &key, const std::string &value);

// A station database in a directory of its own: the station schema, then
// `setup` (more SQL).
class ScratchDatabase {
 public:
  explicit ScratchDatabase(const std::string &setup);
  sqlite3 *handle() const { return db_.handle(); }

 private:
  TempDir dir_;
  TestDatabase db_;
};

}  // namespace testing_support

#endif  // STATION_TESTING_TEST_DATABASE_H
