// The emulated GPIO block: function select, the output latch (set and
// clear registers) and the input levels the level register reads.
#ifndef RGBMATRIX_EMULATOR_EMULATED_GPIO_H
#define RGBMATRIX_EMULATOR_EMULATED_GPIO_H

#include "emulator/emulator-layer.h"

#include <stdint.h>

#include <atomic>

#include "gpio-bits.h"

namespace rgb_matrix {
namespace internal {
namespace emulator {

class EmulatedGpio {
 public:
  // Word offsets in the block.
  static constexpr int kGpset0 = 0x1C / 4;
  static constexpr int kGpclr0 = 0x28 / 4;
  static constexpr int kGplev0 = 0x34 / 4;

  // `memory`: the block's 1024 words, as mapped.
  explicit EmulatedGpio(const uint32_t *memory) : memory_(memory) {}

  // A store of `value` to `word` (already in memory); true when the pin
  // levels may have changed.
  bool Stored(int word, uint32_t value) {
    // Most stores repeat the last one (the slowdown): no pin changes.
    if (word == kGpset0) {
      if ((latch_ | value) == latch_) return false;
      latch_ |= value;
      return true;
    }
    if (word == kGpclr0) {
      if ((latch_ & ~value) == latch_) return false;
      latch_ &= ~value;
      return true;
    }
    if (word <= 5) {
      FunctionSelectStored();
      return true;
    }
    return false;
  }

  // The level register is read: the inputs are sampled now.
  void SampleInputs() {
    sampled_inputs_ = inputs_.load(std::memory_order_relaxed);
  }
  // Levels of the input pins from now on; taken when sampled (any thread).
  void SetInputLevels(gpio_bits_t levels) { inputs_.store(levels); }

  // The levels of all 32 pins: outputs from the latch, inputs as sampled,
  // the PWM pins from the PWM output.
  gpio_bits_t Levels(bool pwm_output_high) const {
    return (latch_ & output_pins_) | (sampled_inputs_ & input_pins_) |
           (pwm_output_high ? pwm_pins_ : 0);
  }

 private:
  void FunctionSelectStored();

  const uint32_t *const memory_;
  gpio_bits_t latch_ = 0;  // The GPIO output latch.
  gpio_bits_t output_pins_ = 0;
  gpio_bits_t input_pins_ = 0;
  gpio_bits_t pwm_pins_ = 0;  // GPIO 18 / 12 in their PWM function.
  gpio_bits_t sampled_inputs_ = 0;
  std::atomic<gpio_bits_t> inputs_{0};
};

}  // namespace emulator
}  // namespace internal
}  // namespace rgb_matrix

#endif  // RGBMATRIX_EMULATOR_EMULATED_GPIO_H
