// The output-enable pulse generator: the lit time of each bit plane.
#ifndef RGBMATRIX_PIN_PULSER_H
#define RGBMATRIX_PIN_PULSER_H

#include <vector>

#include "gpio-bits.h"

namespace rgb_matrix {

class GPIO;

class PinPulser {
 public:
  // One pulse length in nanoseconds per bit plane. May end the process (see
  // the messages asking for root or --led-no-hardware-pulse).
  static PinPulser *Create(GPIO *io, gpio_bits_t gpio_mask,
                           bool allow_hardware_pulsing,
                           const std::vector<int> &nano_wait_spec);

  virtual ~PinPulser() {}
  // Starts (or performs) the pulse of table entry time_spec_number.
  virtual void SendPulse(int time_spec_number) = 0;
  // Returns when the pulse started last is over.
  virtual void WaitPulseFinished() {}
};

}  // namespace rgb_matrix

#endif  // RGBMATRIX_PIN_PULSER_H
