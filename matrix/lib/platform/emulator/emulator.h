// The emulated board as the platform layer sees it. Selected by the
// environment variable RGB_MATRIX_EMULATOR; when it is unset every function
// here reports "not selected" and the real board is used.
#ifndef RGBMATRIX_EMULATOR_EMULATOR_H
#define RGBMATRIX_EMULATOR_EMULATOR_H

#include "emulator/emulator-layer.h"

#include <stdint.h>
#include <sys/types.h>

#include <string>

namespace rgb_matrix {
struct HardwareMapping;

namespace internal {
namespace emulator {

// RGB_MATRIX_EMULATOR is set (or a test started the board, emulated-board.h).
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

// Sleeping and busy-waiting on the emulated board advance virtual time by
// exactly this much (and cost no real time).
void AdvanceNanos(int64_t nanos);

// The panel the matrix options describe, told by the matrix when it
// attaches its GPIO (before the pins are set up): the virtual panel takes
// its wiring, size and - unless rowaddr= chose one - its row address scheme
// from here. The first description wins; nothing happens on a real board.
// columns = panel columns x chain length; rows = rows of one panel.
void DescribePanel(const HardwareMapping &mapping, int rows, int columns,
                   int parallel, int row_address_type);

// The refresh thread finished a refresh: the virtual panel takes what was
// lit since the last one as a refresh; pictures and pacing follow.
void EndRefresh();

}  // namespace emulator
}  // namespace internal
}  // namespace rgb_matrix

#endif  // RGBMATRIX_EMULATOR_EMULATOR_H
