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
  // How much of a wait of `nanos` sleep_nanos sleeps (0: it busy-waits all
  // of it). With a counter that measures the oversleep, what lies beyond
  // the jitter allowance, for waits over the allowance plus 5 us; without
  // one, all but 12 us, for waits over 17 us.
  static long SleptPart(long nanos, long jitter_allowance_nanos,
                        bool oversleep_measured);
};

}  // namespace rgb_matrix

#endif  // RGBMATRIX_TIMERS_H
