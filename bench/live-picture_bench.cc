// What the live picture costs the refresh: the station's matrix on the
// emulated board, refreshing back to back (unpaced), shows two frames in
// turn; measured with the live picture on (its shortest interval, 100 ms,
// so that it encodes and writes a new picture as often as it ever does),
// baseline the same refreshes with it off. Real time per 40 refreshes; the
// refresh thread is busy all of it, so this is its CPU time too.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "emulator/emulated-board.h"
#include "led-matrix.h"
#include "live-picture.h"
#include "station-options.h"
#include "testing/temp-dir.h"

namespace {

constexpr int kRefreshesPerIteration = 40;

struct Station {
  rgb_matrix::RGBMatrix *matrix = nullptr;
  rgb_matrix::FrameCanvas *frames[2] = {nullptr, nullptr};
  std::string folder;
};

// One board per process: made once, left running.
Station &TheStation() {
  static Station *station = []() {
    Station *s = new Station;
    // Made before the board starts, so that it is removed at exit after
    // the board's own exit handler.
    static const testing_support::TempDir scratch;
    if (scratch.path().empty()) return s;
    s->folder = scratch.path();
    if (!rgb_matrix::internal::emulator::StartBoard("panel=fm6126a,refresh=0"))
      return s;
    s->matrix = rgb_matrix::RGBMatrix::CreateFromOptions(
        station::StationMatrixOptions(), station::StationRuntimeOptions());
    if (!s->matrix) return s;
    for (int i = 0; i < 2; ++i) {
      s->frames[i] = s->matrix->CreateFrameCanvas();
      for (int x = i; x < 128; x += 2) s->frames[i]->SetPixel(x, 20 + i, 255, 255, 0);
    }
    return s;
  }();
  return *station;
}

// Swaps the two frames in turn and times the refreshes that follow.
void Refreshes(benchmark::State &state, bool live) {
  Station &s = TheStation();
  if (!s.matrix) {
    state.SkipWithError("no emulated matrix");
    return;
  }
  const std::string path = s.folder + "/panel.png";
  if (!s.matrix->PublishLivePicture(live ? path.c_str() : nullptr, 100)) {
    state.SkipWithError("the live picture did not start");
    return;
  }
  const uint64_t pictures = rgb_matrix::internal::LivePicturesWritten();
  const uint64_t refreshes = rgb_matrix::internal::emulator::CompletedRefreshes();
  int turn = 0;
  double timed = 0;
  for (auto _ : state) {
    s.matrix->SwapOnVSync(s.frames[turn++ % 2]);
    const uint64_t start = rgb_matrix::internal::emulator::CompletedRefreshes();
    const auto t0 = std::chrono::steady_clock::now();
    while (rgb_matrix::internal::emulator::CompletedRefreshes() <
           start + kRefreshesPerIteration) {
      rgb_matrix::internal::emulator::WaitForRefreshes(
          rgb_matrix::internal::emulator::CompletedRefreshes(), 5000);
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0)
            .count();
    state.SetIterationTime(seconds);
    timed += seconds;
  }
  const uint64_t written = rgb_matrix::internal::LivePicturesWritten() - pictures;
  const uint64_t refreshed =
      rgb_matrix::internal::emulator::CompletedRefreshes() - refreshes;
  s.matrix->PublishLivePicture(nullptr);
  // The work: every refresh happened; with the picture on, it was made and
  // written at least a third as often as its interval allows (the first at
  // once), and never with it off.
  if (refreshed < static_cast<uint64_t>(state.iterations()) * kRefreshesPerIteration) {
    state.SkipWithError("fewer refreshes than timed");
    return;
  }
  if (live ? written < 1 + static_cast<uint64_t>(timed / 0.1 / 3) : written != 0) {
    state.SkipWithError(("pictures written: " + std::to_string(written)).c_str());
    return;
  }
  state.counters["pictures"] = static_cast<double>(written);
  if (live) state.counters["target"] = 1.02;
}

void BM_LivePicture(benchmark::State &state) { Refreshes(state, true); }
BENCHMARK(BM_LivePicture)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_LivePicture_Baseline(benchmark::State &state) { Refreshes(state, false); }
BENCHMARK(BM_LivePicture_Baseline)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
