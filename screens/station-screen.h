// What the station's screen programs share: their matrix options, the two
// station fonts, the welcome picture and the way stop signals reach them.
#ifndef SCREENS_STATION_SCREEN_H
#define SCREENS_STATION_SCREEN_H

#include <signal.h>

#include "graphics.h"
#include "led-matrix.h"
#include "station-panel.h"

namespace station_screen {

using station::kBlack;
using station::kCyan;
using station::kWhite;
using station::kYellow;

// The station panel (brizel_pinout, 64 x 128, one chain, ABC shift-register
// rows, full brightness, hardware pulsing); PWM bits and panel type are left
// to each program.
rgb_matrix::RGBMatrix::Options StationMatrixOptions(bool show_refresh_rate);

// The small (6x9) and the large (9x18B) font from the station root, small
// first; false as soon as one fails.
bool LoadStationFonts(rgb_matrix::Font *small, rgb_matrix::Font *large);

// Clears the canvas, draws `first_line` and "Brizel" in the large font and
// pauses two seconds. Without fonts it returns at once, the canvas blank.
void DrawWelcome(rgb_matrix::Canvas *canvas, const char *first_line);

// Installs `handler` for SIGINT and SIGTERM.
void CatchStopSignals(void (*handler)(int));

// While alive, SIGINT and SIGTERM are blocked in the calling thread, so the
// threads the matrix starts inherit the block and a stop signal always lands
// on the main thread, where it cuts the current sleep short.
class StopSignalsToMainThread {
 public:
  StopSignalsToMainThread();
  ~StopSignalsToMainThread();
  StopSignalsToMainThread(const StopSignalsToMainThread &) = delete;
  StopSignalsToMainThread &operator=(const StopSignalsToMainThread &) = delete;

 private:
  sigset_t previous_;
};

}  // namespace station_screen

#endif  // SCREENS_STATION_SCREEN_H
