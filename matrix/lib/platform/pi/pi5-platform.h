// The Raspberry Pi 5 family: the header's GPIO through the RP1 window of
// /dev/gpiomem0, and the ARM generic timer as its time source.
#ifndef RGBMATRIX_PI5_PLATFORM_H
#define RGBMATRIX_PI5_PLATFORM_H

#ifndef RGBMATRIX_PLATFORM_LAYER
#error "pi5-platform.h is for the platform layer"
#endif

#include <stdint.h>

namespace rgb_matrix {
namespace internal {

// The window (rp1-registers.h, kRp1GpioWindowBytes), or NULL after a message
// that says what the user needs (group gpio).
uint32_t *MapRp1GpioWindow();

// Nanoseconds of the generic timer: a register of the CPU, read without a
// system call.
uint64_t GenericTimerNanos();

}  // namespace internal
}  // namespace rgb_matrix

#endif  // RGBMATRIX_PI5_PLATFORM_H
