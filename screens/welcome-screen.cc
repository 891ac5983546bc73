/*
 * Runs the welcome picture from start to cleared panel. Stop signals only shorten the sleep in
 * progress, so the cleanup is still reached.
 */
#include "welcome-screen.h"

#include <unistd.h>

#include "station-options.h"
#include "stop-signal.h"
#include "welcome-picture.h"

namespace welcome_screen {

// Empty on purpose: having a handler replaces the default action, which would end the process.
void signal_handler(int signal_number) { (void)signal_number; }

void draw_welcome_screen(rgb_matrix::Canvas *canvas) {
  station::DrawWelcome(canvas, "PLOUF");
}

int WelcomeScreenMain(int argc, char **argv, bool set_panel_type) {
  station::IgnoreClosedOutput();
  station::CatchStopSignals(signal_handler);
  rgb_matrix::RGBMatrix::Options options = station::StationMatrixOptions();
  options.show_refresh_rate = true;
  if (!set_panel_type) {
    options.panel_type = rgb_matrix::RGBMatrix::Options().panel_type;
  }
  rgb_matrix::RGBMatrix *matrix;
  {
    // The block covers only matrix creation; the main thread takes signals again before the
    // sleeps.
    station::StopSignalsToMainThread stop_signals_here;
    matrix = rgb_matrix::RGBMatrix::CreateFromFlags(&argc, &argv, &options);
  }
  if (matrix == nullptr) return 1;
  draw_welcome_screen(matrix);
  sleep(10);
  matrix->Clear();
  delete matrix;
  return 0;
}

}  // namespace welcome_screen
