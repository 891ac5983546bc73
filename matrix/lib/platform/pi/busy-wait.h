// Busy-waiting for waits too short to sleep: a loop calibrated per board
// model.
#ifndef RGBMATRIX_BUSY_WAIT_H
#define RGBMATRIX_BUSY_WAIT_H

#include <stdint.h>

#include "pi-board.h"

namespace rgb_matrix {
namespace internal {

// Iterations of the calibrated busy-wait loop of `model` for `nanos`
// nanoseconds; 0 below the loop's threshold.
uint32_t BusyWaitIterations(RaspberryPiModel model, long nanos);
// Microseconds a sleep may overrun on `model`.
int JitterAllowanceMicroseconds(RaspberryPiModel model);

// Picks the loop of `model` for BusyWaitNanos (the Pi 3's until then).
void SelectBusyWaitLoop(RaspberryPiModel model);
// Spins for about nanos nanoseconds in the selected loop.
void BusyWaitNanos(long nanos);

}  // namespace internal
}  // namespace rgb_matrix

#endif  // RGBMATRIX_BUSY_WAIT_H
