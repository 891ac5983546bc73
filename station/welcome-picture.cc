/*
 * Draws two lines of text at fixed places with freshly loaded fonts, then blocks the caller.
 */
#include "welcome-picture.h"

#include <unistd.h>

#include "graphics.h"
#include "screen-style.h"

namespace station {

void DrawWelcome(rgb_matrix::Canvas *canvas, const char *first_line) {
  canvas->Clear();
  rgb_matrix::Font small, large;
  if (!LoadStationFonts(&small, &large)) return;
  rgb_matrix::DrawText(canvas, large, 10, 20, kCyan, &kBlack, first_line, 0);
  rgb_matrix::DrawText(canvas, large, 10, 50, kWhite, &kBlack, "Brizel", 0);
  // A caught signal ends sleep() early.
  sleep(2);
}

}  // namespace station
