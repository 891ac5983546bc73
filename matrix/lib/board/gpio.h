// The GPIO pins: configuration, and setting, clearing and reading them
// through the mapped registers.
#ifndef RGBMATRIX_GPIO_H
#define RGBMATRIX_GPIO_H

#include <stdint.h>

#include "gpio-bits.h"
#include "register-access.h"

namespace rgb_matrix {

class GPIO {
 public:
  GPIO();

  // Maps the registers (once per process); false if the GPIO block can't be.
  bool Init(int slowdown);

  // Returns the pins this call made outputs.
  gpio_bits_t InitOutputs(gpio_bits_t outputs,
                          bool adafruit_pwm_transition_hack_needed = false);
  // Returns the pins this call made inputs.
  gpio_bits_t RequestInputs(gpio_bits_t inputs);

  // The slowdown the board family needs by default.
  static int DefaultSlowdown();

  // Returns once every store before it has reached the pins: where stores
  // are posted (the RP1), a read of the level register waits for them. On
  // Pi 1-4 it does nothing.
  inline void FlushPostedWrites() {
    if (posted_) internal::LoadRegister(gpio_read_bits_low_);
  }

  // One store, then one more per slowdown step; nothing for no bits.
  inline void SetBits(gpio_bits_t value) {
    if (!value) return;
    internal::StoreRegisterRepeated(gpio_set_bits_low_, value, slowdown_);
  }

  inline void ClearBits(gpio_bits_t value) {
    if (!value) return;
    internal::StoreRegisterRepeated(gpio_clr_bits_low_, value, slowdown_);
  }

  // ClearBits of a value that always holds a bit (the output loop's clear
  // with the clock in it): no test for nothing to store.
  inline void ClearBitsNeverEmpty(gpio_bits_t value) {
    internal::StoreRegisterRepeated(gpio_clr_bits_low_, value, slowdown_);
  }

  // SetBits or ClearBits, as `set` says.
  inline void SetOrClearBits(bool set, gpio_bits_t value) {
    if (set) {
      SetBits(value);
    } else {
      ClearBits(value);
    }
  }

  // Pins in mask become their bit in value; others are untouched.
  inline void WriteMaskedBits(gpio_bits_t value, gpio_bits_t mask) {
    ClearBits(~value & mask);
    SetBits(value & mask);
  }

  // Inputs may be granted while the refresh thread reads them.
  inline gpio_bits_t Read() const {
    return ReadRegisters() & __atomic_load_n(&input_bits_, __ATOMIC_RELAXED);
  }

  // A copy for one hot output loop, with only the register pointers and the
  // slowdown (set up once, never changed): as a local object they stay in
  // registers across the stores instead of being reloaded after each.
  GPIO OutputCopy() const {
    GPIO copy;
    copy.slowdown_ = slowdown_;
    copy.posted_ = posted_;
    copy.gpio_set_bits_low_ = gpio_set_bits_low_;
    copy.gpio_clr_bits_low_ = gpio_clr_bits_low_;
    copy.gpio_read_bits_low_ = gpio_read_bits_low_;
    return copy;
  }

  // For output loops that store without observation (RegistersObserved()
  // false), specialised on the slowdown.
  int slowdown() const { return slowdown_; }
  volatile uint32_t *set_register() const { return gpio_set_bits_low_; }
  volatile uint32_t *clear_register() const { return gpio_clr_bits_low_; }

 private:
  inline gpio_bits_t ReadRegisters() const {
    return internal::LoadRegister(gpio_read_bits_low_);
  }
  inline void WriteSetBits(gpio_bits_t value) {
    internal::StoreRegister(gpio_set_bits_low_, value);
  }
  inline void WriteClrBits(gpio_bits_t value) {
    internal::StoreRegister(gpio_clr_bits_low_, value);
  }

  gpio_bits_t output_bits_;
  gpio_bits_t input_bits_;
  gpio_bits_t reserved_bits_;
  int slowdown_;
  bool posted_;  // Stores reach the pins later than issued.

  volatile uint32_t *gpio_set_bits_low_;
  volatile uint32_t *gpio_clr_bits_low_;
  volatile uint32_t *gpio_read_bits_low_;
};

}  // namespace rgb_matrix

#endif  // RGBMATRIX_GPIO_H
