// Chooses the pulse generator: the board family's own when it can drive the
// output-enable pin, timed waits otherwise.
#include "pin-pulser.h"

#include <stddef.h>

#include "platform.h"
#include "timer-pin-pulser.h"
#include "timers.h"

namespace rgb_matrix {

PinPulser *PinPulser::Create(GPIO *io, gpio_bits_t gpio_mask,
                             bool allow_hardware_pulsing,
                             const std::vector<int> &nano_wait_spec) {
  if (!Timers::Init()) return NULL;
  if (allow_hardware_pulsing) {
    PinPulser *const pulser =
        internal::ThePlatform().Family().CreateHardwarePulser(gpio_mask,
                                                              nano_wait_spec);
    if (pulser) return pulser;
  }
  return new TimerBasedPinPulser(io, gpio_mask, nano_wait_spec);
}

}  // namespace rgb_matrix
