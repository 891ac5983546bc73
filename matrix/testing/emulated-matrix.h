// Helpers of the end-to-end tests on the emulated board: a matrix on the
// test's board and its refreshes. Every case runs in a forked child with a
// board of its own (one board per process): testing/child-process.h.
#ifndef RGBMATRIX_TESTS_EMULATED_MATRIX_H
#define RGBMATRIX_TESTS_EMULATED_MATRIX_H

#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "emulator/emulated-board.h"
#include "emulator/emulator.h"
#include "led-matrix.h"
#include "testing/child-process.h"
#include "testing/temp-dir.h"

namespace testing_support {
using namespace rgb_matrix;  // The library's names, as in its tests.

// A matrix on the board started before (internal::emulator::StartBoard,
// which must come before anything detects the board - RuntimeOptions does).
// The matrix tells the board its panel's wiring and size.
// start_refresh false: the caller starts it (StartRefresh) after set-up.
inline RGBMatrix *StartEmulatedMatrix(const RGBMatrix::Options &options,
                                      RuntimeOptions runtime,
                                      bool start_refresh = true) {
  runtime.drop_privileges = 0;
  runtime.daemon = start_refresh ? 0 : -1;
  return RGBMatrix::CreateFromOptions(options, runtime);
}

// Waits until `count` refreshes have finished after the call.
inline bool WaitRefreshes(int count, int timeout_ms = 20000) {
  const uint64_t target = internal::emulator::CompletedRefreshes() + count;
  while (internal::emulator::CompletedRefreshes() < target) {
    if (!internal::emulator::WaitForRefreshes(
            internal::emulator::CompletedRefreshes(), timeout_ms)) {
      fprintf(stderr, "no refresh within %d ms\n", timeout_ms);
      return false;
    }
  }
  return true;
}

// The 11-bit value a frame holds for an 8-bit channel with luminance
// correction (CIE 1931 lightness to luminance).
inline int CieValue(int v, int brightness) {
  const float lightness = brightness * v / 255.0f;
  const double y = lightness <= 8 ? lightness / 902.3
                                  : pow((lightness + 16) / 116.0, 3);
  return static_cast<int>(lroundf(static_cast<float>(y * 2047)));
}

}  // namespace testing_support

#endif  // RGBMATRIX_TESTS_EMULATED_MATRIX_H
