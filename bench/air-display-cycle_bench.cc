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

#include "dashboard-common.h"
#include "dashboard-screen.h"
#include "led-matrix.h"
#include "sensor-readings.h"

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
  sqlite3_exec(db,
               "CREATE TABLE data_NPM (timestamp INTEGER, PM1 REAL, PM25 REAL,"
               " PM10 REAL);"
               "CREATE TABLE data_CO2 (timestamp INTEGER, CO2 REAL);"
               "BEGIN;",
               nullptr, nullptr, nullptr);
  sqlite3_stmt *npm = nullptr, *co2 = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO data_NPM VALUES (?, ?, ?, ?)", -1, &npm,
                     nullptr);
  sqlite3_prepare_v2(db, "INSERT INTO data_CO2 VALUES (?, ?)", -1, &co2,
                     nullptr);
  for (int i = 0; i < kRows; ++i) {
    const double wobble = (i % 7) * 0.1;
    sqlite3_bind_int64(npm, 1, 1700000000 + 60 * i);
    sqlite3_bind_double(npm, 2, level * 6 + wobble);
    sqlite3_bind_double(npm, 3, level * 9 + wobble);
    sqlite3_bind_double(npm, 4, level * 14 + wobble);
    sqlite3_step(npm);
    sqlite3_reset(npm);
    sqlite3_bind_int64(co2, 1, 1700000000 + 60 * i);
    sqlite3_bind_double(co2, 2, level * 700 + i % 13);
    sqlite3_step(co2);
    sqlite3_reset(co2);
  }
  sqlite3_finalize(npm);
  sqlite3_finalize(co2);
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

  rgb_matrix::RGBMatrix::Options options;
  rgb_matrix::RuntimeOptions runtime;
  station::StationMatrixOptions(&options, &runtime);
  runtime.do_gpio_init = false;
  std::unique_ptr<rgb_matrix::RGBMatrix> matrix(
      rgb_matrix::RGBMatrix::CreateFromOptions(options, runtime));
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
