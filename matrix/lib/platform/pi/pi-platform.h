// The Raspberry Pi platform: /dev/mem, real sleeps and spinning.
#ifndef RGBMATRIX_PI_PLATFORM_H
#define RGBMATRIX_PI_PLATFORM_H

// For the platform layer only (platform.cc chooses the platform).
#ifndef RGBMATRIX_PLATFORM_LAYER
#error "pi-platform.h is for the platform layer"
#endif

#include "platform.h"

namespace rgb_matrix {
namespace internal {

Platform &RaspberryPiPlatform();

}  // namespace internal
}  // namespace rgb_matrix

#endif  // RGBMATRIX_PI_PLATFORM_H
