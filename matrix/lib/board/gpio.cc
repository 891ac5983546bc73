// The GPIO pins: their configuration, and setting, clearing and reading
// them through the mapped registers.
#include "gpio.h"

#include <stdio.h>

#include "file-readers.h"
#include "platform.h"
#include "register-access.h"
#include "register-mapping.h"

namespace rgb_matrix {

using internal::LoadRegister;
using internal::s_GPIO_registers;
using internal::StoreRegister;

namespace {
constexpr int kGpsetWord = 0x1C / 4;
constexpr int kGpclrWord = 0x28 / 4;
constexpr int kGplevWord = 0x34 / 4;
}  // namespace

GPIO::GPIO()
    : output_bits_(0),
      input_bits_(0),
      reserved_bits_(0),
      slowdown_(1),
      gpio_set_bits_low_(NULL),
      gpio_clr_bits_low_(NULL),
      gpio_read_bits_low_(NULL) {}

bool GPIO::Init(int slowdown) {
  slowdown_ = slowdown;
  internal::ChoosePlatform();
  if (!mmap_all_bcm_registers_once()) return false;
  gpio_set_bits_low_ = s_GPIO_registers + kGpsetWord;
  gpio_clr_bits_low_ = s_GPIO_registers + kGpclrWord;
  gpio_read_bits_low_ = s_GPIO_registers + kGplevWord;
  return true;
}

namespace {
// Replaces the three function-select bits of `pin` in one read-modify-write.
void SetPinFunction(int pin, uint32_t function_code) {
  volatile uint32_t *fsel = s_GPIO_registers + pin / 10;
  const int shift = (pin % 10) * 3;
  StoreRegister(fsel, (LoadRegister(fsel) & ~(7u << shift)) |
                          (function_code << shift));
}
}  // namespace

gpio_bits_t GPIO::InitOutputs(gpio_bits_t outputs,
                              bool adafruit_pwm_transition_hack_needed) {
  if (s_GPIO_registers == NULL) {
    fprintf(stderr, "Attempt to init outputs but not yet Init()-ialized.\n");
    return 0;
  }

  // The two Adafruit rows differ only in taking output enable from GPIO 4
  // or GPIO 18: the pin the mapping does not use stays an input.
  if (adafruit_pwm_transition_hack_needed) {
    SetPinFunction(4, 0);
    SetPinFunction(18, 0);
    reserved_bits_ = (outputs & (1u << 4)) ? 0 : (1u << 4);
  }

  outputs &= ~(output_bits_ | input_bits_ | reserved_bits_);

  if ((outputs & (1u << 4)) && LinuxHasModuleLoaded("w1_gpio")) {
    fprintf(stderr,
            "This Raspberry Pi has the one-wire protocol enabled.\n"
            "This will mess with the display if GPIO pins overlap.\n"
            "Disable 1-wire in raspi-config (Interface Options).\n\n");
  }

  for (int pin = 0; pin < 32; ++pin) {
    if (!(outputs & (1u << pin))) continue;
    SetPinFunction(pin, 0);  // Two steps: back to input, then output.
    SetPinFunction(pin, 1);
  }
  output_bits_ |= outputs;
  return outputs;
}

gpio_bits_t GPIO::RequestInputs(gpio_bits_t inputs) {
  if (s_GPIO_registers == NULL) {
    fprintf(stderr, "Attempt to init inputs but not yet Init()-ialized.\n");
    return 0;
  }
  inputs &= ~(output_bits_ | input_bits_ | reserved_bits_);
  for (int pin = 0; pin < 32; ++pin) {
    if (inputs & (1u << pin)) SetPinFunction(pin, 0);
  }
  __atomic_store_n(&input_bits_, input_bits_ | inputs, __ATOMIC_RELAXED);
  return inputs;
}

}  // namespace rgb_matrix
