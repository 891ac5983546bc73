// Output-enable pulses from the PWM peripheral: each pulse is a run of
// FIFO words on GPIO 18 or 12, clocked by the clock manager.
#ifndef RGBMATRIX_HARDWARE_PIN_PULSER_H
#define RGBMATRIX_HARDWARE_PIN_PULSER_H

#include <stdint.h>

#include <vector>

#include "gpio-bits.h"
#include "pin-pulser.h"

namespace rgb_matrix {

class HardwarePinPulser : public PinPulser {
 public:
  // Whether the mask is the one PWM pin. Ends the process when it is, but
  // the PWM and clock registers are not mapped (no silent fallback).
  static bool CanHandle(gpio_bits_t gpio_mask);
  // Whether the mask is the one PWM pin (GPIO 18 or 12), registers or not.
  static bool IsPwmPin(gpio_bits_t gpio_mask);
  // Whether the Pi's sound module, which shares the PWM block, is loaded;
  // then says on stderr what to do (the generator ends the process there).
  static bool SoundModuleInTheWay();

  HardwarePinPulser(gpio_bits_t pins, const std::vector<int> &pulse_nanos);

  void SendPulse(int c) override;
  void WaitPulseFinished() override;

 private:
  static void SetGPIOMode(volatile uint32_t *gpio_registers, unsigned gpio,
                          unsigned mode);
  static void InitPWMDivider(uint32_t divider);

  std::vector<uint32_t> pwm_range_;
  std::vector<int> sleep_hints_us_;
  volatile uint32_t *fifo_;
  uint32_t start_time_;
  int sleep_hint_us_;
  bool triggered_;
};

}  // namespace rgb_matrix

#endif  // RGBMATRIX_HARDWARE_PIN_PULSER_H
