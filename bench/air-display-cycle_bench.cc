// One update cycle of air-display: both font loads, the two readings from a
// station database of realistic size, and the repaint of every value and
// status word on the station's matrix (in memory). Absolute figure: CPU time
// per cycle, target at most 5 ms.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <iostream>
#include <memory>
#include <streambuf>
#include <string>

#include "dashboard-screen.h"
#include "led-matrix.h"
#include "sensor-readings.h"
#include "station-database.h"
#include "station-options.h"

namespace {

// The build tree holds matrix/fonts/, so it serves as the station root.
const int kStationRootSet =
    setenv("BRIZEL_STATION_ROOT", STATION_FONTS_ROOT, 1);

// Ninety days of one measurement a minute.
constexpr int kRows = 90 * 24 * 60;

// Swallows the console lines of the cycle.
class NullBuffer : public std::streambuf {
 protected:
  int overflow(int c) override { return c; }
  std::streamsize xsputn(const char *, std::streamsize n) override { return n; }
};

// A station database whose newest rows give `level` times the base values.
std::string MakeDatabase(const std::string &dir, const char *name,
                         double level) {
  const std::string path = dir + "/" + name;
  sqlite3 *db = nullptr;
  sqlite3_open(path.c_str(), &db);
  sqlite3_exec(db, station::kStationSchema, nullptr, nullptr, nullptr);
  sqlite3_exec(db, "BEGIN;", nullptr, nullptr, nullptr);
  {
    station::Statement npm(db,
                           "INSERT INTO data_NPM (timestamp, PM1, PM25, PM10)"
                           " VALUES (datetime(?, 'unixepoch'), ?, ?, ?)");
    station::Statement co2(
        db, "INSERT INTO data_CO2 (timestamp, CO2)"
            " VALUES (datetime(?, 'unixepoch'), ?)");
    for (int i = 0; i < kRows; ++i) {
      const double wobble = (i % 7) * 0.1;
      sqlite3_bind_int64(npm.get(), 1, 1700000000 + 60 * i);
      sqlite3_bind_double(npm.get(), 2, level * 6 + wobble);
      sqlite3_bind_double(npm.get(), 3, level * 9 + wobble);
      sqlite3_bind_double(npm.get(), 4, level * 14 + wobble);
      npm.Step();
      sqlite3_reset(npm.get());
      sqlite3_bind_int64(co2.get(), 1, 1700000000 + 60 * i);
      sqlite3_bind_double(co2.get(), 2, level * 700 + i % 13);
      co2.Step();
      sqlite3_reset(co2.get());
    }
  }
  sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  return path;
}

// Two databases with values in other classes, read in turn, so that every
// cycle repaints every value and status word. Made once per process (the
// runs of the benchmark repeat), removed at exit.
struct Databases {
  Databases() {
    char pattern[] = "/tmp/air-display-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return;
    dir = pattern;
    paths[0] = MakeDatabase(dir, "low.db", 1.0);
    paths[1] = MakeDatabase(dir, "high.db", 2.5);
  }
  ~Databases() {
    for (const std::string &p : paths) unlink(p.c_str());
    if (!dir.empty()) rmdir(dir.c_str());
  }
  std::string dir;
  std::string paths[2];
};

void BM_AirDisplayUpdateCycle(benchmark::State &state) {
  static const Databases databases;
  if (databases.dir.empty()) {
    state.SkipWithError("no scratch directory");
    return;
  }
  sqlite3 *db[2] = {nullptr, nullptr};
  for (int i = 0; i < 2; ++i) sqlite3_open(databases.paths[i].c_str(), &db[i]);

  rgb_matrix::RuntimeOptions runtime = station::StationRuntimeOptions();
  runtime.do_gpio_init = false;
  std::unique_ptr<rgb_matrix::RGBMatrix> matrix(
      rgb_matrix::RGBMatrix::CreateFromOptions(station::StationMatrixOptions(),
                                               runtime));
  if (!matrix) {
    state.SkipWithError("no in-memory matrix");
    return;
  }

  NullBuffer null;
  std::streambuf *out = std::cout.rdbuf(&null);
  std::streambuf *err = std::cerr.rdbuf(&null);
  air_display::setup_screen(matrix.get());
  air_display::SensorData data;
  float pm10 = 0, pm25 = 0, pm1 = 0, co2 = 0;
  int cycle = 0;
  for (auto _ : state) {
    sqlite3 *current = db[cycle++ % 2];
    bool ok = air_display::get_npm_data(current, pm10, pm25, pm1);
    ok &= air_display::get_co2_data(current, co2);
    air_display::update_screen_values(matrix.get(), data, pm10, pm25, pm1, co2);
    benchmark::DoNotOptimize(ok);
  }
  std::cout.rdbuf(out);
  std::cerr.rdbuf(err);
  state.counters["target_cpu_ms"] = 5.0;

  for (sqlite3 *d : db) sqlite3_close(d);
}
BENCHMARK(BM_AirDisplayUpdateCycle)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
