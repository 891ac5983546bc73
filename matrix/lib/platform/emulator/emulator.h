// The emulated board as the platform layer sees it. Selected by the
// environment variable RGB_MATRIX_EMULATOR or by a test that starts a board;
// otherwise the real board is used.
#ifndef RGBMATRIX_EMULATOR_EMULATOR_H
#define RGBMATRIX_EMULATOR_EMULATOR_H

#include "emulator/emulator-layer.h"

#include "platform.h"

namespace rgb_matrix {
namespace internal {
namespace emulator {

// RGB_MATRIX_EMULATOR is set (or a test started the board, emulated-board.h).
bool Selected();

// The emulated board as a platform (platform.h): its memory for the
// register blocks (MapBlock starts the board on first use and installs its
// observer; NULL after a message when the settings are invalid), virtual
// time for sleeps and waits, the directory that stands in for /proc, /sys
// and /dev as its root, and the panel the matrix describes.
Platform &EmulatedPlatform();

}  // namespace emulator
}  // namespace internal
}  // namespace rgb_matrix

#endif  // RGBMATRIX_EMULATOR_EMULATOR_H
