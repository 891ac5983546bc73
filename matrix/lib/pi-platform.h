// The Raspberry Pi platform: /dev/mem, real sleeps and spinning.
#ifndef RGBMATRIX_PI_PLATFORM_H
#define RGBMATRIX_PI_PLATFORM_H

#include "platform.h"

namespace rgb_matrix {
namespace internal {

Platform &RaspberryPiPlatform();

}  // namespace internal
}  // namespace rgb_matrix

#endif  // RGBMATRIX_PI_PLATFORM_H
