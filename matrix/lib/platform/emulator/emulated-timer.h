// The emulated system timer: its free-running 1 MHz counter, read from the
// virtual clock.
#ifndef RGBMATRIX_EMULATOR_EMULATED_TIMER_H
#define RGBMATRIX_EMULATOR_EMULATED_TIMER_H

#include "emulator/emulator-layer.h"

#include <stdint.h>

namespace rgb_matrix {
namespace internal {
namespace emulator {

class EmulatedTimer {
 public:
  // `memory`: the block's 1024 words, as mapped.
  explicit EmulatedTimer(uint32_t *memory) : memory_(memory) {}

  // A load of `word` at virtual time `now`: the counter words show it.
  void Loading(int word, uint64_t now) {
    if (word == kTimerClo) memory_[word] = static_cast<uint32_t>(now / 1000);
    if (word == kTimerChi)
      memory_[word] = static_cast<uint32_t>(now / 1000 >> 32);
  }

 private:
  static constexpr int kTimerClo = 0x04 / 4;
  static constexpr int kTimerChi = 0x08 / 4;

  uint32_t *const memory_;
};

}  // namespace emulator
}  // namespace internal
}  // namespace rgb_matrix

#endif  // RGBMATRIX_EMULATOR_EMULATED_TIMER_H
