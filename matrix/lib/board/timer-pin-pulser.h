// Output-enable pulses as timed waits between clearing and setting the pin.
#ifndef RGBMATRIX_TIMER_PIN_PULSER_H
#define RGBMATRIX_TIMER_PIN_PULSER_H

#include <vector>

#include "gpio-bits.h"
#include "pin-pulser.h"

namespace rgb_matrix {

class TimerBasedPinPulser : public PinPulser {
 public:
  TimerBasedPinPulser(GPIO *io, gpio_bits_t bits,
                      const std::vector<int> &nano_specs);

  void SendPulse(int time_spec_number) override;

 private:
  GPIO *const io_;
  const gpio_bits_t bits_;
  const std::vector<int> nano_specs_;
};

}  // namespace rgb_matrix

#endif  // RGBMATRIX_TIMER_PIN_PULSER_H
