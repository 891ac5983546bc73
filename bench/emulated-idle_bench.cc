// CPU share of an idle emulated matrix in the station's configuration
// (128 x 64, brizel_pinout, ABC shift register rows, FM6126A, one PWM bit,
// slowdown 4) at the emulator's default pace of 100 refreshes a second.
// Measured: process CPU seconds per wall second; baseline: one core fully
// busy for the same time. The ratio is the share of one core (target 10 %).
// The refreshes completed meanwhile are counted: fewer than 80 a second (a
// stalled or slowed refresh thread, which would flatter the share) fail it.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <string>

#include "emulator/emulated-board.h"
#include "led-matrix.h"
#include "station-options.h"

namespace {

constexpr double kWallSeconds = 0.25;
constexpr double kLeastRefreshesPerSecond = 80;

double ProcessCpuSeconds() {
  struct rusage u;
  getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec +
         (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// One board per process: made once, left running.
rgb_matrix::RGBMatrix *StationMatrix() {
  static rgb_matrix::RGBMatrix *matrix = []() -> rgb_matrix::RGBMatrix * {
    if (!rgb_matrix::internal::emulator::StartBoard("panel=fm6126a"))
      return nullptr;
    rgb_matrix::RGBMatrix *m = rgb_matrix::RGBMatrix::CreateFromOptions(
        station::StationMatrixOptions(), station::StationRuntimeOptions());
    if (m) {
      for (int x = 0; x < 128; x += 2) m->SetPixel(x, 20, 255, 255, 0);
      usleep(500 * 1000);  // Settle.
    }
    return m;
  }();
  return matrix;
}

void BM_EmulatedIdleDashboard(benchmark::State &state) {
  if (!StationMatrix()) {
    state.SkipWithError("no emulated matrix");
    return;
  }
  namespace emulator = rgb_matrix::internal::emulator;
  const uint64_t refreshes_before = emulator::CompletedRefreshes();
  for (auto _ : state) {
    const double before = ProcessCpuSeconds();
    usleep(static_cast<useconds_t>(kWallSeconds * 1e6));
    state.SetIterationTime(ProcessCpuSeconds() - before);
  }
  const double rate = (emulator::CompletedRefreshes() - refreshes_before) /
                      (state.iterations() * kWallSeconds);
  if (rate < kLeastRefreshesPerSecond) {
    const std::string message =
        "the matrix refreshed " + std::to_string(static_cast<int>(rate)) +
        " times a second while idle, not its pace of 100";
    state.SkipWithError(message.c_str());
    return;
  }
  state.counters["refreshes_per_second"] = rate;
  state.counters["target"] = 0.10;
  state.counters["baseline_is_unit"] = 1;  // One core: a share, no floor.
}
BENCHMARK(BM_EmulatedIdleDashboard)
    ->UseManualTime()
    ->Iterations(8)
    ->Unit(benchmark::kMillisecond);

void BM_EmulatedIdleDashboard_Baseline(benchmark::State &state) {
  for (auto _ : state) state.SetIterationTime(kWallSeconds);
}
BENCHMARK(BM_EmulatedIdleDashboard_Baseline)
    ->UseManualTime()
    ->Iterations(8)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
