// The station's welcome picture, shown by air-file-display and the welcome
// screens: a first line and "Brizel" in the large font.
#ifndef STATION_WELCOME_PICTURE_H
#define STATION_WELCOME_PICTURE_H

#include "canvas.h"

namespace station {

// Clears the canvas, draws `first_line` (cyan, x 10, baseline 20) and
// "Brizel" (white, x 10, baseline 50) and pauses two seconds. When a font
// does not load it returns at once, the canvas blank.
void DrawWelcome(rgb_matrix::Canvas *canvas, const char *first_line);

}  // namespace station

#endif  // STATION_WELCOME_PICTURE_H
