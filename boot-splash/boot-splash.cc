/*
 * Plays a still picture onto the LED matrix with a split reveal, holds it for a few seconds, then
 * clears the matrix and exits. The entry point checks its arguments, installs the stop handler,
 * constructs the loader and creates the matrix, in that order, and only then loads the picture at
 * the matrix's size. Animation and hold both watch one flag that the signal handler sets, so a
 * stop request ends either early and still goes through the normal clean-up.
 */
#include "boot-splash.h"

#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <chrono>
#include <iostream>
#include <vector>

#include "split-reveal.h"
#include "station-options.h"
#include "stop-signal.h"
#include "unprivileged-load.h"

namespace boot_splash {

// Written from a signal handler, hence volatile sig_atomic_t; nothing here sets it back to 0, so
// one signal ends every later loop too.
volatile sig_atomic_t interrupt_received = 0;

namespace {

constexpr int kAnimationMs = 3000;
constexpr int kHoldMs = 5000;
constexpr int kFrameDelayMs = 1000 / 60;
// Integer division throughout: 1000 / 60 gives 16 ms a frame, and 3000 / 16 gives 187. The loop
// includes both ends, so it draws 188 frames, whose sleeps alone take 3008 ms.
constexpr int kLastFrame = kAnimationMs / kFrameDelayMs;
constexpr int kHoldPollMs = 50;

bool Interrupted() { return interrupt_received != 0; }

long MillisecondsSince(std::chrono::steady_clock::time_point start) {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(
          std::chrono::steady_clock::now() - start)
          .count());
}

}  // namespace

void InterruptHandler(int signal_number) {
  (void)signal_number;
  interrupt_received = 1;
}

// Quadratic ease-out: fast at first, slowing to a stop. Frame 0 gives 0, frame 187 exactly 1, and
// a frame halfway about 0.75.
float RevealProgress(int frame) {
  const float p = static_cast<float>(frame) / kLastFrame;
  return 1.0f - (1.0f - p) * (1.0f - p);
}

void ShowBootSplitRevealAnimation(const Magick::Image &image,
                                  rgb_matrix::RGBMatrix *matrix) {
  rgb_matrix::FrameCanvas *offscreen = matrix->CreateFrameCanvas();
  std::cout << "Starting boot split reveal animation..." << std::endl;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i <= kLastFrame && !interrupt_received; ++i) {
    CopyImageToCanvasWithSplitReveal(image, offscreen, RevealProgress(i));
    // Without a refresh thread nothing is shown and no frame comes back.
    rgb_matrix::FrameCanvas *shown = matrix->SwapOnVSync(offscreen, 1);
    // The frame handed back is the one no longer shown, so the next step is drawn out of sight.
    if (shown != nullptr) offscreen = shown;
    usleep(kFrameDelayMs * 1000);
  }
  printf("Boot animation completed in %ld ms\n", MillisecondsSince(start));
  printf("Displaying boot image for %d seconds...\n", kHoldMs / 1000);
  fflush(stdout);
  const auto hold_start = std::chrono::steady_clock::now();
  while (!interrupt_received) {
    if (MillisecondsSince(hold_start) >= kHoldMs) break;
    // Sleeping in short steps bounds how long a stop request waits to about 50 ms.
    usleep(kHoldPollMs * 1000);
  }
  printf(
      "Boot display completed. Total time: %ld ms (%ds animation + %ds "
      "display)\n",
      MillisecondsSince(start), kAnimationMs / 1000, kHoldMs / 1000);
  fflush(stdout);
}

int BootSplashMain(int argc, char **argv) {
  station::IgnoreClosedOutput();
  const char *program = (argc > 0 && argv[0]) ? argv[0] : "boot-splash";
  Magick::InitializeMagick(program);
  if (argc != 2) {
    fprintf(stderr, "Usage: %s <image-filename>\n", program);
    return 1;
  }
  // Asked for help, the program says how to use it and leaves the panel
  // alone (a picture named so is given as ./--help).
  if (strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0) {
    printf("Usage: %s <image-filename>\n", program);
    return 0;
  }

  const rgb_matrix::RGBMatrix::Options options = station::StationMatrixOptions();
  const rgb_matrix::RuntimeOptions runtime = station::StationRuntimeOptions();

  station::CatchStopSignals(InterruptHandler);
  // Before the matrix starts its threads (see PictureLoader).
  PictureLoader loader(argv[1], Interrupted);

  rgb_matrix::RGBMatrix *matrix;
  {
    // The braces limit this guard's lifetime to the creation of the matrix.
    station::StopSignalsToMainThread stop_signals_here;
    matrix = rgb_matrix::RGBMatrix::CreateFromOptions(options, runtime);
  }
  if (matrix == nullptr) {
    fprintf(stderr, "Failed to create matrix\n");
    return 1;
  }

  const std::vector<Magick::Image> images =
      loader.Load(matrix->width(), matrix->height());
  if (images.empty()) {
    fprintf(stderr, "Failed to load image\n");
  } else {
    if (images.size() > 1) {
      std::cout << "Animated image detected, using first frame for boot "
                   "animation"
                << std::endl;
    }
    ShowBootSplitRevealAnimation(images.front(), matrix);
  }

  std::cout << "Boot animation finished. Cleaning up and exiting..."
            << std::endl;
  matrix->Clear();
  delete matrix;
  return 0;
}

}  // namespace boot_splash
