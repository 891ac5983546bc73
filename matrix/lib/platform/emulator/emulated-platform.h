// The emulated board as a platform (platform.h): its memory for the
// register blocks, virtual time for sleeps and waits.
#ifndef RGBMATRIX_EMULATOR_EMULATED_PLATFORM_H
#define RGBMATRIX_EMULATOR_EMULATED_PLATFORM_H

#include "emulator/emulator-layer.h"

#include "platform.h"

namespace rgb_matrix {
namespace internal {
namespace emulator {

Platform &EmulatedPlatform();

}  // namespace emulator
}  // namespace internal
}  // namespace rgb_matrix

#endif  // RGBMATRIX_EMULATOR_EMULATED_PLATFORM_H
