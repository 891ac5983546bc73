// The GPIO pins: their configuration, and setting, clearing and reading
// them through the mapped registers.
#include "gpio.h"

#include <stdio.h>

#include "file-readers.h"
#include "platform.h"

namespace rgb_matrix {

namespace {
internal::BoardFamily &Family() { return internal::ThePlatform().Family(); }
}  // namespace

GPIO::GPIO()
    : output_bits_(0),
      input_bits_(0),
      reserved_bits_(0),
      slowdown_(1),
      posted_(false),
      gpio_set_bits_low_(NULL),
      gpio_clr_bits_low_(NULL),
      gpio_read_bits_low_(NULL) {}

// ChoosePlatform() runs before this method's first use of Family(). The register pointers are
// copied only once MapBlocks() has succeeded: on false they keep their old values, NULL in a new
// object, and only slowdown_ has changed.
bool GPIO::Init(int slowdown) {
  slowdown_ = slowdown;
  internal::ChoosePlatform();
  if (!Family().MapBlocks()) return false;
  const internal::PinRegisters pins = Family().Pins();
  gpio_set_bits_low_ = pins.set;
  gpio_clr_bits_low_ = pins.clear;
  gpio_read_bits_low_ = pins.level;
  posted_ = Family().StoresArePosted();
  return true;
}

int GPIO::DefaultSlowdown() { return Family().DefaultSlowdown(); }

gpio_bits_t GPIO::InitOutputs(gpio_bits_t outputs,
                              bool adafruit_pwm_transition_hack_needed) {
  internal::BoardFamily &family = Family();
  // The test asks the board family for its registers, not this object's own pointers.
  if (family.Pins().set == NULL) {
    fprintf(stderr, "Attempt to init outputs but not yet Init()-ialized.\n");
    return 0;
  }

  // The two Adafruit rows differ only in taking output enable from GPIO 4
  // or GPIO 18: the pin the mapping does not use stays an input.
  if (adafruit_pwm_transition_hack_needed) {
    // Both pins start as inputs; the loop below turns the one found in outputs into an output.
    // Without GPIO 4 in outputs, bit 4 (0x10) is reserved, so later requests for it are dropped.
    family.MakeInput(4);
    family.MakeInput(18);
    reserved_bits_ = (outputs & (1u << 4)) ? 0 : (1u << 4);
  }

  // Pins granted earlier are left out, so the result names new ones only: asking for 0x30 with
  // 0x10 already an output gives 0x20.
  outputs &= ~(output_bits_ | input_bits_ | reserved_bits_);

  if ((outputs & (1u << 4)) && LinuxHasModuleLoaded("w1_gpio")) {
    fprintf(stderr,
            "This Raspberry Pi has the one-wire protocol enabled.\n"
            "This will mess with the display if GPIO pins overlap.\n"
            "Disable 1-wire in raspi-config (Interface Options).\n\n");
  }

  for (int pin = 0; pin < 32; ++pin) {
    if (!(outputs & (1u << pin))) continue;
    family.MakeOutput(pin);
  }
  output_bits_ |= outputs;
  return outputs;
}

gpio_bits_t GPIO::RequestInputs(gpio_bits_t inputs) {
  internal::BoardFamily &family = Family();
  if (family.Pins().set == NULL) {
    fprintf(stderr, "Attempt to init inputs but not yet Init()-ialized.\n");
    return 0;
  }
  // A pin in use as an output is never turned into an input here; callers must look at the
  // returned mask.
  inputs &= ~(output_bits_ | input_bits_ | reserved_bits_);
  for (int pin = 0; pin < 32; ++pin) {
    if (inputs & (1u << pin)) family.MakeInput(pin);
  }
  // Pairs with the atomic load in Read().
  __atomic_store_n(&input_bits_, input_bits_ | inputs, __ATOMIC_RELAXED);
  return inputs;
}

}  // namespace rgb_matrix
