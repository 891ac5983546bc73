// welcome-screen and welcome-screen-plain: "PLOUF" and "Brizel" in large
// letters for about twelve seconds.
#ifndef SCREENS_WELCOME_SCREEN_H
#define SCREENS_WELCOME_SCREEN_H

#include "canvas.h"

namespace welcome_screen {

// Only catches the stop signals, which cuts the sleep in progress short.
void signal_handler(int signal_number);

// Clears the canvas, draws the two lines and pauses two seconds; without
// fonts the canvas stays blank and there is no pause.
void draw_welcome_screen(rgb_matrix::Canvas *canvas);

// The program. `set_panel_type`: ask for the FM6126A initialisation (the
// plain variant leaves that to the --led-panel-type flag).
int WelcomeScreenMain(int argc, char **argv, bool set_panel_type);

}  // namespace welcome_screen

#endif  // SCREENS_WELCOME_SCREEN_H
