#include "emulator/emulated-gpio.h"

namespace rgb_matrix {
namespace internal {
namespace emulator {

void EmulatedGpio::FunctionSelectStored() {
  gpio_bits_t outputs = 0, inputs = 0, pwm = 0;
  for (int pin = 0; pin < 32; ++pin) {
    const uint32_t function = (memory_[pin / 10] >> (pin % 10 * 3)) & 7;
    if (function == 1) outputs |= 1u << pin;
    if (function == 0) inputs |= 1u << pin;
    // PWM channel 1: GPIO 18 in alternate function 5, GPIO 12 in 0.
    if ((pin == 18 && function == 2) || (pin == 12 && function == 4))
      pwm |= 1u << pin;
  }
  output_pins_ = outputs;
  input_pins_ = inputs;
  pwm_pins_ = pwm;
}

}  // namespace emulator
}  // namespace internal
}  // namespace rgb_matrix
