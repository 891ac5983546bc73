// The boot splash: loads a picture, reveals it on the panel from the top and
// bottom edges towards the middle, holds it and exits.
#ifndef BOOT_SPLASH_BOOT_SPLASH_H
#define BOOT_SPLASH_BOOT_SPLASH_H

#include <Magick++.h>
#include <signal.h>

#include "led-matrix.h"

namespace boot_splash {

// Set by InterruptHandler; the animation and the hold test it between steps.
extern volatile sig_atomic_t interrupt_received;

void InterruptHandler(int signal_number);

// The share of the picture's half revealed in frame `frame` of the 188
// (0 to 187): fast at first, gently at the end.
float RevealProgress(int frame);

// 188 frames of eased reveal swapped in on vertical sync, then a hold of five
// seconds; an interrupt skips the remaining frames and the hold.
void ShowBootSplitRevealAnimation(const Magick::Image &image,
                                  rgb_matrix::RGBMatrix *matrix);

// The whole program: argv[1] is the picture. Returns the exit code.
int BootSplashMain(int argc, char **argv);

}  // namespace boot_splash

#endif  // BOOT_SPLASH_BOOT_SPLASH_H
