// One update cycle of air-display: both font loads, the two readings from a
// station database of realistic size, and the repaint of every value and
// status word into a copy of the shown frame, which is then swapped in, as
// the program does (the station's matrix, in memory). Absolute figure: CPU
// time per cycle, target at most 5 ms. Every cycle must read both values,
// note every text as drawn and show the picture that the program paints of
// those readings on a fresh panel (each database's, painted once before the
// timing); a cycle that does not fails the benchmark with the program's own
// console lines of that cycle.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iostream>
#include <memory>
#include <streambuf>
#include <string>
#include <utility>

#include "dashboard-screen.h"
#include "led-matrix.h"
#include "panel-frames.h"
#include "sensor-readings.h"
#include "station-database.h"
#include "station-options.h"
#include "station-rating.h"
#include "testing/temp-dir.h"

namespace {

// Ninety days of one measurement a minute.
constexpr int kRows = 90 * 24 * 60;

// Keeps the console lines of the latest cycle (Clear() at its start).
class CycleConsole : public std::streambuf {
 public:
  void Clear() { text_.clear(); }
  const std::string &text() const { return text_; }

 protected:
  int overflow(int c) override {
    if (c != EOF) text_.push_back(static_cast<char>(c));
    return c;
  }
  std::streamsize xsputn(const char *s, std::streamsize n) override {
    text_.append(s, static_cast<size_t>(n));
    return n;
  }

 private:
  std::string text_;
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

bool CopyFile(const std::string &from, const std::string &to) {
  std::ifstream in(from, std::ios::binary);
  std::ofstream out(to, std::ios::binary);
  out << in.rdbuf();
  return in.good() && out.good();
}

// A station root of the benchmark's own: the two station fonts, copied from
// the build, and two databases with values in other classes, read in turn,
// so that every cycle repaints every value and status word. Made once per
// process (the runs of the benchmark repeat), removed at exit.
struct StationRoot {
  StationRoot() {
    if (scratch.path().empty()) {
      problem = "no scratch directory";
      return;
    }
    dir = scratch.path();
    mkdir((dir + "/matrix").c_str(), 0755);
    mkdir((dir + "/matrix/fonts").c_str(), 0755);
    for (const char *font : kFonts) {
      const std::string from = std::string(STATION_FONTS_DIR) + "/" + font;
      if (!CopyFile(from, FontPath(font))) {
        problem = "cannot copy " + from + " into the station root";
        return;
      }
    }
    // Before the first font path is asked for: the programs keep it.
    setenv("BRIZEL_STATION_ROOT", dir.c_str(), 1);
    paths[0] = MakeDatabase(dir, "low.db", 1.0);
    paths[1] = MakeDatabase(dir, "high.db", 2.5);
  }
  std::string FontPath(const char *font) const {
    return dir + "/matrix/fonts/" + font;
  }

  static constexpr const char *kFonts[] = {"6x9.bdf", "9x18B.bdf"};
  const testing_support::TempDir scratch;  // Removed with the root.
  std::string problem;  // Empty when the root is complete.
  std::string dir;
  std::string paths[2];
};

// Whether `data` notes the texts of these readings as shown.
bool ShowsReadings(const air_display::SensorData &data, float pm10,
                   float pm25, float pm1, float co2) {
  using station::Quantity;
  using station::Rate;
  using station::ValueText;
  return data.pm10_text == ValueText(Quantity::kPm10, pm10) &&
         data.pm25_text == ValueText(Quantity::kPm25, pm25) &&
         data.pm1_text == ValueText(Quantity::kPm1, pm1) &&
         data.co2_text == ValueText(Quantity::kCo2, co2) &&
         data.pm10_status == Rate(Quantity::kPm10, pm10).word &&
         data.pm25_status == Rate(Quantity::kPm25, pm25).word &&
         data.pm1_status == Rate(Quantity::kPm1, pm1).word &&
         data.co2_status == Rate(Quantity::kCo2, co2).word;
}

// The program's two frames, on the in-memory matrix: the cycle copies the
// shown picture into the spare one, paints the changes there and swaps.
class InMemoryFrames : public station::PanelFrames {
 public:
  explicit InMemoryFrames(rgb_matrix::RGBMatrix *matrix)
      : shown_(matrix->CreateFrameCanvas()),
        spare_(matrix->CreateFrameCanvas()) {}
  rgb_matrix::Canvas *Spare() override { return spare_; }
  void CopyShown() override { spare_->CopyFrom(*shown_); }
  void Show() override { std::swap(shown_, spare_); }

  // The words of the shown frame: its pixels.
  std::string ShownPicture() const {
    const char *data;
    size_t len;
    shown_->Serialize(&data, &len);
    return std::string(data, len);
  }

 private:
  rgb_matrix::FrameCanvas *shown_, *spare_;
};

void BM_AirDisplayUpdateCycle(benchmark::State &state) {
  static const StationRoot root;
  if (!root.problem.empty()) {
    state.SkipWithError(root.problem.c_str());
    return;
  }
  sqlite3 *db[2] = {nullptr, nullptr};
  for (int i = 0; i < 2; ++i) sqlite3_open(root.paths[i].c_str(), &db[i]);

  rgb_matrix::RuntimeOptions runtime = station::StationRuntimeOptions();
  runtime.do_gpio_init = false;
  std::unique_ptr<rgb_matrix::RGBMatrix> matrix(
      rgb_matrix::RGBMatrix::CreateFromOptions(station::StationMatrixOptions(),
                                               runtime));
  if (!matrix) {
    state.SkipWithError("no in-memory matrix");
    for (sqlite3 *d : db) sqlite3_close(d);
    return;
  }

  CycleConsole console;
  std::streambuf *out = std::cout.rdbuf(&console);
  std::streambuf *err = std::cerr.rdbuf(&console);
  float pm10 = 0, pm25 = 0, pm1 = 0, co2 = 0;
  std::string failure;
  // Each database's picture, painted on a panel of its own that showed only
  // the set-up screen: what every cycle that reads it must show.
  std::string expected[2];
  for (int i = 0; i < 2 && failure.empty(); ++i) {
    InMemoryFrames fresh(matrix.get());
    air_display::ShowSetupScreen(&fresh);
    air_display::SensorData fresh_data;
    if (!air_display::get_npm_data(db[i], pm10, pm25, pm1) ||
        !air_display::get_co2_data(db[i], co2)) {
      failure = "a read failed before the timing; console:\n" + console.text();
    }
    air_display::ShowScreenValues(&fresh, fresh_data, pm10, pm25, pm1, co2);
    expected[i] = fresh.ShownPicture();
  }
  if (failure.empty() && expected[0] == expected[1]) {
    failure = "the two databases' pictures are alike: the check would be blind";
  }
  InMemoryFrames frames(matrix.get());
  air_display::ShowSetupScreen(&frames);
  air_display::SensorData data;
  int cycle = 0;
  for (auto _ : state) {
    if (!failure.empty()) break;
    console.Clear();
    const int which = cycle++ % 2;
    const bool read = air_display::get_npm_data(db[which], pm10, pm25, pm1) &&
                      air_display::get_co2_data(db[which], co2);
    air_display::ShowScreenValues(&frames, data, pm10, pm25, pm1, co2);
    state.PauseTiming();
    const char *problem =
        !read ? "a read failed"
        : !ShowsReadings(data, pm10, pm25, pm1, co2) ? "a text was not drawn"
        : frames.ShownPicture() != expected[which]
            ? "the picture shown differs from the readings' picture"
            : nullptr;
    state.ResumeTiming();
    if (problem) {
      failure = std::string(problem) + " in cycle " + std::to_string(cycle) +
                "; its console:\n" + console.text();
      break;
    }
  }
  std::cout.rdbuf(out);
  std::cerr.rdbuf(err);
  if (!failure.empty()) state.SkipWithError(failure.c_str());
  state.counters["target_cpu_ms"] = 5.0;

  for (sqlite3 *d : db) sqlite3_close(d);
}
BENCHMARK(BM_AirDisplayUpdateCycle)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
