// The emulated RP1 GPIO window of a Raspberry Pi 5 (what /dev/gpiomem0
// maps): IO_BANK0 function select, PADS_BANK0 output disable, input enable
// and pulls, SYS_RIO0 output, output enable and input, each register with
// its XOR, SET and CLR aliases. Stores are posted: each lands kStoreNanos
// after the one before it (or after its issue), and a read returns
// kReadNanos after the last posted store has landed.
#ifndef RGBMATRIX_EMULATOR_EMULATED_RP1_H
#define RGBMATRIX_EMULATOR_EMULATED_RP1_H

#include "emulator/emulator-layer.h"

#include <stdint.h>

#include <atomic>
#include <deque>
#include <vector>

#include "gpio-bits.h"
#include "rp1-registers.h"

namespace rgb_matrix {
namespace internal {
namespace emulator {

class EmulatedRp1 {
 public:
  static constexpr int kWords = kRp1GpioWindowBytes / 4;
  // About 20 MHz of stores reach the pins, closely spaced ones merged down
  // to that rate.
  static constexpr uint64_t kStoreNanos = 25;
  // A read crosses PCIe behind the posted stores.
  static constexpr uint64_t kReadNanos = 400;
  static constexpr uint64_t kNever = ~0ull;

  // Registers at their reset values: no function, pad output disabled,
  // input disabled, pull-down; outputs and output enables 0.
  EmulatedRp1();

  uint32_t *memory() { return memory_.data(); }

  // A store of `value` to `word`, issued at `now`.
  void Posted(int word, uint32_t value, uint64_t now);
  // When the oldest store in flight lands; kNever for none.
  uint64_t NextLanding() const {
    return in_flight_.empty() ? kNever : in_flight_.front().lands;
  }
  // Lands the oldest store in flight; true when pin levels may change.
  bool LandNext();
  uint64_t last_landing() const { return last_landing_; }
  // The time a read issued at `now` returns.
  uint64_t ReadReturns(uint64_t now) const {
    return (last_landing_ > now ? last_landing_ : now) + kReadNanos;
  }
  // A read of `word` once everything before it has landed: the word (or
  // the register an alias names) shows the register's value.
  void Loading(int word);

  // The levels of header pins 0-27: a driven output shows its output bit,
  // an input pin with its input enabled the level set from outside, any
  // other pin its pull (pull-up 1, else 0).
  gpio_bits_t Levels() const;
  void SetInputLevels(gpio_bits_t levels) { inputs_.store(levels); }

 private:
  struct Store {
    uint64_t lands;
    int word;
    uint32_t value;
  };
  void PinSetUpChanged();

  std::vector<uint32_t> memory_;  // As mapped; raw stores land here at once.
  std::vector<uint32_t> state_;   // The registers, at their base words.
  std::deque<Store> in_flight_;
  uint64_t last_landing_ = 0;
  gpio_bits_t driven_ = 0;
  gpio_bits_t input_enabled_ = 0;
  gpio_bits_t pulled_up_ = 0;
  gpio_bits_t sampled_inputs_ = 0;
  std::atomic<gpio_bits_t> inputs_{0};
};

}  // namespace emulator
}  // namespace internal
}  // namespace rgb_matrix

#endif  // RGBMATRIX_EMULATOR_EMULATED_RP1_H
