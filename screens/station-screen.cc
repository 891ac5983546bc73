#include "station-screen.h"

#include <unistd.h>

#include "station-root.h"

namespace station_screen {

const rgb_matrix::Color kCyan(0, 255, 255);
const rgb_matrix::Color kWhite(255, 255, 255);
const rgb_matrix::Color kYellow(255, 255, 0);
const rgb_matrix::Color kBlack(0, 0, 0);

rgb_matrix::RGBMatrix::Options StationMatrixOptions(bool show_refresh_rate) {
  rgb_matrix::RGBMatrix::Options options;
  options.hardware_mapping = "brizel_pinout";
  options.rows = 64;
  options.cols = 128;
  options.chain_length = 1;
  options.parallel = 1;
  options.row_address_type = 3;
  options.show_refresh_rate = show_refresh_rate;
  options.brightness = 100;
  options.disable_hardware_pulsing = false;
  return options;
}

bool LoadStationFonts(rgb_matrix::Font *small, rgb_matrix::Font *large) {
  return small->LoadFont(
             station::StationPath("matrix/fonts/6x9.bdf").c_str()) &&
         large->LoadFont(
             station::StationPath("matrix/fonts/9x18B.bdf").c_str());
}

void DrawWelcome(rgb_matrix::Canvas *canvas, const char *first_line) {
  canvas->Clear();
  rgb_matrix::Font small, large;
  if (!LoadStationFonts(&small, &large)) return;
  rgb_matrix::DrawText(canvas, large, 10, 20, kCyan, &kBlack, first_line, 0);
  rgb_matrix::DrawText(canvas, large, 10, 50, kWhite, &kBlack, "Brizel", 0);
  sleep(2);
}

void CatchStopSignals(void (*handler)(int)) {
  signal(SIGINT, handler);
  signal(SIGTERM, handler);
}

StopSignalsToMainThread::StopSignalsToMainThread() {
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop, &previous_);
}

StopSignalsToMainThread::~StopSignalsToMainThread() {
  pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

}  // namespace station_screen
