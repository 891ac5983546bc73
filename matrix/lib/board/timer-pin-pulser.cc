#include "timer-pin-pulser.h"

#include <stdio.h>

#include "gpio.h"
#include "platform.h"
#include "timers.h"

namespace rgb_matrix {

TimerBasedPinPulser::TimerBasedPinPulser(GPIO *io, gpio_bits_t bits,
                                         const std::vector<int> &nano_specs)
    : io_(io), bits_(bits), nano_specs_(nano_specs) {
  internal::BoardFamily &family = internal::ThePlatform().Family();
  if (!family.MicrosecondCounter() && !family.WaitsOnOwnClock()) {
    fprintf(stderr,
            "FYI: not running as root which means we can't properly "
            "control timing unless this is a real-time kernel. Expect color "
            "degradation. Consider running as root with sudo.\n");
  }
}

// Where stores are posted, the read first lets every earlier store (the
// row's data, address and strobe) reach the pins, so that both stores of
// the pulse land as long after their issue as each other and the pulse
// lasts what the wait between them lasts.
void TimerBasedPinPulser::SendPulse(int time_spec_number) {
  io_->FlushPostedWrites();
  io_->ClearBits(bits_);  // Output enable is active low: lit from here.
  Timers::sleep_nanos(nano_specs_[time_spec_number]);
  io_->SetBits(bits_);
}

}  // namespace rgb_matrix
