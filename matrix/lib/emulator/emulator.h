// The emulated board as the platform layer sees it. Selected by the
// environment variable RGB_MATRIX_EMULATOR; when it is unset every function
// here reports "not selected" and the real board is used.
#ifndef RGBMATRIX_EMULATOR_EMULATOR_H
#define RGBMATRIX_EMULATOR_EMULATOR_H

#include <stdint.h>
#include <sys/types.h>

#include <string>

namespace rgb_matrix {
namespace internal {
namespace emulator {

// RGB_MATRIX_EMULATOR is set.
bool Selected();

// The directory that stands in for /proc, /sys and /dev: "" when the
// emulated board is not selected.
std::string DefaultSystemRoot();

// The emulated memory of the peripheral block at `block_offset` from the
// peripheral base (GPIO 0x200000, system timer 0x3000, PWM 0x20C000, clock
// manager 0x101000). Starts the emulated board on first use and from then on
// routes register accesses to it. NULL (after a message) when the settings
// are invalid.
uint32_t *MapBlock(off_t block_offset);

// Sleeping and busy-waiting on the emulated board advance virtual time.
void AdvanceNanos(long nanos);

}  // namespace emulator
}  // namespace internal
}  // namespace rgb_matrix

#endif  // RGBMATRIX_EMULATOR_EMULATOR_H
