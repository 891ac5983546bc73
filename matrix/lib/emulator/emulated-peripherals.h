// The emulated peripheral blocks of the board (GPIO, system timer, PWM,
// clock manager), its virtual clock and the virtual panel on its pins.
#ifndef RGBMATRIX_EMULATOR_EMULATED_PERIPHERALS_H
#define RGBMATRIX_EMULATOR_EMULATED_PERIPHERALS_H

#include "emulator/emulator-layer.h"

#include <stdint.h>
#include <sys/types.h>

#include <atomic>
#include <mutex>
#include <string>

#include "emulator/board-lock.h"
#include "emulator/picture-outputs.h"
#include "emulator/settings.h"
#include "emulator/vcd-trace.h"
#include "emulator/virtual-panel.h"
#include "gpio-bits.h"

namespace rgb_matrix {
namespace internal {
namespace emulator {

class EmulatedPeripherals;
// The board of the process once it runs; register hooks go here.
extern std::atomic<EmulatedPeripherals *> g_running_board;

class EmulatedPeripherals {
 public:
  // Virtual time that every register access, loads included, takes.
  static constexpr uint64_t kAccessNanos = 50;
  static constexpr int kFifoWords = 16;
  // One tick of the PWM clock source 6 (PLLD, 500 MHz) is 2 ns.
  static constexpr uint64_t kPlldTickNanos = 2;

  explicit EmulatedPeripherals(const Settings &settings);

  // Opens the output files; false (and *error) if one can't be made.
  bool OpenOutputs(std::string *error);

  // The block at `offset` from the peripheral base; NULL for other offsets.
  uint32_t *Block(off_t offset);

  // Register accesses, from any thread.
  void Stored(volatile uint32_t *reg, uint32_t value);
  void Loading(volatile uint32_t *reg);
  void Advance(int64_t nanos);
  // The refresh thread finished a refresh.
  void EndRefresh();

  void AttachPanel(const PanelWiring &wiring);
  // NULL until the matrix described its panel.
  VirtualPanel *panel() { return panel_.load(std::memory_order_acquire); }

  void SetInputLevels(gpio_bits_t levels) { inputs_.store(levels); }
  gpio_bits_t PinLevels();
  uint64_t Now();
  bool ChipRegister(int line, int chip, int latch_clocks, uint16_t *value);

  // The matrix's last frame has no refresh boundary: takes it as finished.
  void CompleteLastRefresh();
  // At exit: the last picture and the end of the trace.
  void Finish();

 private:
  enum Block { kGpio, kTimer, kPwm, kClock, kBlocks };
  static constexpr int kWords = 1024;

  // Everything below `lock_` is guarded by it.
  class Inside {
   public:
    explicit Inside(BoardLock *lock) : lock_(lock), inside_(lock->Enter()) {}
    ~Inside() { lock_->Leave(inside_); }

   private:
    BoardLock *const lock_;
    std::atomic<bool> *const inside_;
  };
  // The word of the blocks `reg` points to; out of range for other memory.
  size_t WordIndex(volatile uint32_t *reg) const {
    return (reinterpret_cast<uintptr_t>(reg) -
            reinterpret_cast<uintptr_t>(&memory_[0][0])) / sizeof(uint32_t);
  }
  void Step() {
    now_ += kAccessNanos;
    if (now_ >= next_event_) RunEvents();
  }
  void RunEvents();
  void UpdateLevels(uint64_t at);
  void FunctionSelectStored();
  void PwmStored(int word, uint32_t value);
  void ClockStored(int word, uint32_t value);
  void StartPwmWord(uint64_t at);
  void SchedulePwm();
  bool PwmOutputHigh() const;
  bool RefreshBoundary();  // Under the lock; false once finished.
  void AfterRefresh();     // Outside the lock: pictures and pacing.

  const Settings settings_;
  alignas(4096) uint32_t memory_[kBlocks][kWords] = {};

  BoardLock lock_;
  uint64_t now_ = 0;
  uint64_t next_event_ = ~0ull;

  gpio_bits_t latch_ = 0;  // The GPIO output latch.
  gpio_bits_t output_pins_ = 0;
  gpio_bits_t input_pins_ = 0;
  gpio_bits_t pwm_pins_ = 0;  // GPIO 18 / 12 in their PWM function.
  gpio_bits_t levels_ = 0;
  gpio_bits_t sampled_inputs_ = 0;
  std::atomic<gpio_bits_t> inputs_{0};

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

  uint32_t clock_ctl_ = 0;
  uint32_t clock_div_ = 0;
  uint64_t tick_nanos_ = 0;  // 0: the PWM clock is stopped.

  std::atomic<VirtualPanel *> panel_{nullptr};
  gpio_bits_t panel_pins_ = 0;
  VcdTrace vcd_;
  uint64_t refreshes_ = 0;
  bool finished_ = false;

  // Pictures and pacing, once per refresh.
  std::mutex after_refresh_mutex_;
  PngOutput png_;
  TerminalPreview terminal_;
  int64_t next_png_ = 0;
  int64_t next_terminal_ = 0;
  int64_t deadline_ = 0;
};

}  // namespace emulator
}  // namespace internal
}  // namespace rgb_matrix

#endif  // RGBMATRIX_EMULATOR_EMULATED_PERIPHERALS_H
