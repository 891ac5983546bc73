// The emulated clock manager: the PWM clock's control and divider
// registers, which give the PWM its tick.
#ifndef RGBMATRIX_EMULATOR_EMULATED_CLOCK_MANAGER_H
#define RGBMATRIX_EMULATOR_EMULATED_CLOCK_MANAGER_H

#include "emulator/emulator-layer.h"

#include <stdint.h>

namespace rgb_matrix {
namespace internal {
namespace emulator {

class EmulatedClockManager {
 public:
  // One tick of the PWM clock source 6 (PLLD, 500 MHz) is 2 ns.
  static constexpr uint64_t kPlldTickNanos = 2;

  // `memory`: the block's 1024 words, as mapped.
  explicit EmulatedClockManager(uint32_t *memory) : memory_(memory) {}

  // A store of `value` to `word`; ignored without the password.
  void Stored(int word, uint32_t value);

  // One tick of the PWM clock; 0 while it is stopped.
  uint64_t pwm_tick_nanos() const { return tick_nanos_; }

 private:
  uint32_t *const memory_;
  uint32_t clock_ctl_ = 0;
  uint32_t clock_div_ = 0;
  uint64_t tick_nanos_ = 0;
};

}  // namespace emulator
}  // namespace internal
}  // namespace rgb_matrix

#endif  // RGBMATRIX_EMULATOR_EMULATED_CLOCK_MANAGER_H
