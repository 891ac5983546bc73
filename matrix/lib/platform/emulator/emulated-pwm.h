// The emulated PWM block, channel 1 in FIFO mode: each FIFO word is one
// period of `range` ticks of the clock manager's PWM clock, active for the
// word's value of them.
#ifndef RGBMATRIX_EMULATOR_EMULATED_PWM_H
#define RGBMATRIX_EMULATOR_EMULATED_PWM_H

#include "emulator/emulator-layer.h"

#include <stdint.h>

#include "emulator/emulated-clock-manager.h"
#include "emulator/virtual-clock.h"

namespace rgb_matrix {
namespace internal {
namespace emulator {

class EmulatedPwm {
 public:
  static constexpr int kFifoWords = 16;

  // `memory`: the block's 1024 words, as mapped; `clock`: gives the tick.
  EmulatedPwm(uint32_t *memory, const EmulatedClockManager *clock)
      : memory_(memory), clock_(clock) {}

  // A store of `value` to `word` at virtual time `now`.
  void Stored(int word, uint32_t value, uint64_t now);
  // A load of `word`: the status word shows the FIFO and the channel.
  void Loading(int word) {
    if (word == kPwmSta) {
      memory_[word] = (fifo_count_ == kFifoWords ? kStaFull1 : 0) |
                      (fifo_count_ == 0 ? kStaEmpt1 : 0) |
                      (fifo_write_error_ ? kStaWerr1 : 0) |
                      (pwm_word_running_ ? kStaSta1 : 0);
    }
  }

  // The level of the PWM output now.
  bool OutputHigh() const;
  // When the output changes next (VirtualClock::kNever: not by itself).
  uint64_t NextEvent() const;
  // The change due at `at` (NextEvent()) happens.
  void RunEvent(uint64_t at);

 private:
  static constexpr int kPwmSta = 0x04 / 4;
  static constexpr uint32_t kStaFull1 = 1u << 0;
  static constexpr uint32_t kStaEmpt1 = 1u << 1;
  static constexpr uint32_t kStaWerr1 = 1u << 2;
  static constexpr uint32_t kStaSta1 = 1u << 9;

  void StartPwmWord(uint64_t at);

  uint32_t *const memory_;
  const EmulatedClockManager *const clock_;
  uint32_t pwm_ctl_ = 0;
  uint32_t pwm_range_ = 0;
  uint32_t fifo_[kFifoWords] = {};
  int fifo_head_ = 0;
  int fifo_count_ = 0;
  bool fifo_write_error_ = false;
  bool pwm_word_running_ = false;
  bool pwm_mark_ = false;  // The word in progress is in its active part.
  uint64_t pwm_mark_end_ = 0;
  uint64_t pwm_word_end_ = 0;
};

}  // namespace emulator
}  // namespace internal
}  // namespace rgb_matrix

#endif  // RGBMATRIX_EMULATOR_EMULATED_PWM_H
