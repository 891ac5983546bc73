/*
 * Gives screen programs their panel options, fonts, welcome picture and signal handling. A
 * StopSignalsToMainThread has to be alive while the matrix is created, since a new thread takes
 * its signal mask from its creator.
 */
#include "station-screen.h"

#include <unistd.h>

#include "station-root.h"

namespace station_screen {

rgb_matrix::RGBMatrix::Options StationMatrixOptions(bool show_refresh_rate) {
  rgb_matrix::RGBMatrix::Options options;
  station::SetStationPanel(&options);
  options.show_refresh_rate = show_refresh_rate;
  return options;
}

bool LoadStationFonts(rgb_matrix::Font *small, rgb_matrix::Font *large) {
  return small->LoadFont(station::SmallFontPath().c_str()) &&
         large->LoadFont(station::LargeFontPath().c_str());
}

void DrawWelcome(rgb_matrix::Canvas *canvas, const char *first_line) {
  canvas->Clear();
  rgb_matrix::Font small, large;
  if (!LoadStationFonts(&small, &large)) return;
  rgb_matrix::DrawText(canvas, large, 10, 20, kCyan, &kBlack, first_line, 0);
  rgb_matrix::DrawText(canvas, large, 10, 50, kWhite, &kBlack, "Brizel", 0);
  // A caught signal makes sleep return early, so it shortens this pause and the caller carries on.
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
  // Puts back the whole saved mask, so a signal that was already blocked before stays blocked.
  pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

}  // namespace station_screen
