// Time for the output: the microsecond counter and the pulse generators'
// waits. The platform (platform.h) provides the sleeps and busy-waits.
#ifndef RGBMATRIX_TIMERS_H
#define RGBMATRIX_TIMERS_H

#include <stdint.h>

namespace rgb_matrix {

// Microseconds from an arbitrary start; compare by unsigned difference.
uint32_t GetMicrosecondCounter();

// Waiting for the pulse generators and the start-up tuning of the system.
class Timers {
 public:
  // Maps the registers, picks the busy-wait loop of the board and tunes the
  // system for real-time output; false if the GPIO block can't be mapped.
  static bool Init();
  // Waits nanos nanoseconds: sleeps what can be slept, busy-waits the rest.
  static void sleep_nanos(long nanos);
};

}  // namespace rgb_matrix

#endif  // RGBMATRIX_TIMERS_H
