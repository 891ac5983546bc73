/*
 * Turns a wait in nanoseconds into a number of loop passes, using a linear formula per board
 * model, and spins that often. SelectBusyWaitLoop stores one of the loop functions in a file-wide
 * pointer through which BusyWaitNanos calls. The pointer is a plain variable without a lock, so
 * choose the loop before other threads start to wait.
 */
#include "busy-wait.h"

namespace rgb_matrix {
namespace internal {

uint32_t BusyWaitIterations(RaspberryPiModel model, long nanos) {
  switch (model) {
    case PI_MODEL_1:
      // Stops the difference from going negative, which the cast would turn into an enormous
      // count.
      if (nanos < 70) return 0;
      return static_cast<uint32_t>((nanos - 70) / 4);
    case PI_MODEL_2:
      if (nanos < 20) return 0;
      return static_cast<uint32_t>((nanos - 20) * 100 / 110);
    case PI_MODEL_4:
      if (nanos < 20) return 0;
      // Each pass is taken as 1.32 ns after 5 ns of overhead: 1000 ns gives 995 * 100 / 132 = 753
      // passes.
      return static_cast<uint32_t>((nanos - 5) * 100 / 132);
    case PI_MODEL_3:
    default:
      if (nanos < 20) return 0;
      return static_cast<uint32_t>((nanos - 15) * 100 / 73);
  }
}

int JitterAllowanceMicroseconds(RaspberryPiModel model) {
  switch (model) {
    case PI_MODEL_1: return 12;
    case PI_MODEL_4: return 22;
    default: return 47;  // Pi 2 and 3.
  }
}

namespace {
template <RaspberryPiModel model>
void BusyWaitLoop(long nanos) {
  for (uint32_t i = BusyWaitIterations(model, nanos); i != 0; --i) {
    asm volatile("");  // The loop must survive optimisation.
  }
}

void busy_wait_nanos_rpi_1(long nanos) {
  for (uint32_t i = BusyWaitIterations(PI_MODEL_1, nanos); i != 0; --i) {
    asm volatile("nop");
  }
}
void busy_wait_nanos_rpi_2(long nanos) { BusyWaitLoop<PI_MODEL_2>(nanos); }
void busy_wait_nanos_rpi_3(long nanos) { BusyWaitLoop<PI_MODEL_3>(nanos); }
void busy_wait_nanos_rpi_4(long nanos) { BusyWaitLoop<PI_MODEL_4>(nanos); }

void (*busy_wait_impl)(long) = busy_wait_nanos_rpi_3;
}  // namespace

void SelectBusyWaitLoop(RaspberryPiModel model) {
  switch (model) {
    case PI_MODEL_1: busy_wait_impl = busy_wait_nanos_rpi_1; break;
    case PI_MODEL_2: busy_wait_impl = busy_wait_nanos_rpi_2; break;
    case PI_MODEL_3: busy_wait_impl = busy_wait_nanos_rpi_3; break;
    // Uncalibrated on the Pi 5: its pulses wait on the generic timer.
    case PI_MODEL_4: case PI_MODEL_5:
      busy_wait_impl = busy_wait_nanos_rpi_4;
      break;
  }
}

void BusyWaitNanos(long nanos) { busy_wait_impl(nanos); }

}  // namespace internal
}  // namespace rgb_matrix
