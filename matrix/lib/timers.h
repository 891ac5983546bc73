// Time for the output: the microsecond counter, sleeping and waiting.
#ifndef RGBMATRIX_TIMERS_H
#define RGBMATRIX_TIMERS_H

#include <stdint.h>

namespace rgb_matrix {

// Microseconds from an arbitrary start; compare by unsigned difference.
uint32_t GetMicrosecondCounter();

namespace internal {
// Busy-waits until the microsecond counter is duration_us past start_us
// (virtual time on the emulated board).
void BusyWaitMicrosecondsSince(uint32_t start_us, uint32_t duration_us);

// Microseconds a sleep may overrun on this board (0 on the emulated board).
int SleepJitterAllowanceMicroseconds();
// The real sleep of a board; the emulated board advances its clock instead.
void SleepOrAdvance(long nanos);
}  // namespace internal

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
