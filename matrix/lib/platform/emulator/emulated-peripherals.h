// The emulated board: its four peripheral blocks (GPIO, system timer, PWM,
// clock manager) in the memory the library maps, or on a Pi 5 its RP1 GPIO
// window, its virtual clock, the
// virtual panel and the trace on its pins, and the outputs after each
// refresh.
#ifndef RGBMATRIX_EMULATOR_EMULATED_PERIPHERALS_H
#define RGBMATRIX_EMULATOR_EMULATED_PERIPHERALS_H

#include "emulator/emulator-layer.h"

#include <stdint.h>
#include <sys/types.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "emulator/board-lock.h"
#include "emulator/emulated-clock-manager.h"
#include "emulator/emulated-gpio.h"
#include "emulator/emulated-pwm.h"
#include "emulator/emulated-rp1.h"
#include "emulator/emulated-timer.h"
#include "emulator/refresh-pacing.h"
#include "emulator/refresh-pictures.h"
#include "emulator/settings.h"
#include "emulator/vcd-trace.h"
#include "emulator/virtual-clock.h"
#include "emulator/virtual-panel.h"
#include "gpio-bits.h"
#include "rp1-registers.h"

namespace rgb_matrix {
namespace internal {
namespace emulator {

class EmulatedPeripherals;
// The board of the process once it runs; register hooks go here.
extern std::atomic<EmulatedPeripherals *> g_running_board;
inline EmulatedPeripherals *RunningBoard() {
  return g_running_board.load(std::memory_order_acquire);
}

class EmulatedPeripherals {
 public:
  // Virtual time that every register access, loads included, takes.
  static constexpr uint64_t kAccessNanos = 50;
  // On the Pi 5, the time the CPU takes to issue a posted store (the store
  // lands at the RP1's own rate, EmulatedRp1).
  static constexpr uint64_t kRp1IssueNanos = 5;

  explicit EmulatedPeripherals(const Settings &settings);

  // Opens the output files; false (and *error) if one can't be made.
  bool OpenOutputs(std::string *error);

  // The block at `offset` from the peripheral base; NULL for other offsets.
  // On a Pi 5 only the RP1 window, at kRp1GpioWindowOffset.
  uint32_t *Block(off_t offset);
  bool rp1() const { return rp1_ != nullptr; }

  // Register accesses, from any thread.
  void Stored(volatile uint32_t *reg, uint32_t value);
  // `times` stores of `value` in a row, as many calls of Stored would be.
  void StoredRepeatedly(volatile uint32_t *reg, uint32_t value, int times);
  void Loading(volatile uint32_t *reg);
  void Advance(int64_t nanos);
  // The refresh thread finished a refresh.
  void EndRefresh();

  void AttachPanel(const PanelWiring &wiring);
  // NULL until the matrix described its panel.
  VirtualPanel *panel() { return panel_.load(std::memory_order_acquire); }

  void SetInputLevels(gpio_bits_t levels) {
    gpio_.SetInputLevels(levels);
    if (rp1_) rp1_->SetInputLevels(levels);
  }
  gpio_bits_t PinLevels();
  uint64_t Now();
  bool ChipRegister(int line, int chip, int latch_clocks, uint16_t *value);

  // The matrix's last frame has no refresh boundary: takes it as finished.
  void CompleteLastRefresh();
  // At exit: the last picture and the end of the trace.
  void Finish();
  // While held, no picture is written (the user of the process changes).
  void HoldPictures() { after_refresh_mutex_.lock(); }
  void ReleasePictures() { after_refresh_mutex_.unlock(); }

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
  size_t Rp1WordIndex(volatile uint32_t *reg) const {
    return (reinterpret_cast<uintptr_t>(reg) -
            reinterpret_cast<uintptr_t>(rp1_->memory())) / sizeof(uint32_t);
  }
  void Step() {
    if (clock_.Advance(access_nanos_)) RunEvents();
  }
  void Rp1Stored(int word, uint32_t value);
  void Rp1Loading(int word);

  void RunEvents();
  // Runs the output-enable pulse in progress to its end (virtual time moves
  // on to it), so that a trace or picture closed now holds all its light.
  void EndPulseInProgress();
  void UpdateLevels(uint64_t at);
  bool RefreshBoundary();  // Under the lock; false once finished.
  void AfterRefresh();     // Outside the lock: pictures and pacing.

  const Settings settings_;
  alignas(4096) uint32_t memory_[kBlocks][kWords] = {};

  BoardLock lock_;
  VirtualClock clock_;
  EmulatedGpio gpio_{memory_[kGpio]};
  EmulatedTimer timer_{memory_[kTimer]};
  EmulatedClockManager clock_manager_{memory_[kClock]};
  EmulatedPwm pwm_{memory_[kPwm], &clock_manager_};
  gpio_bits_t levels_ = 0;  // Of all 32 pins.
  std::unique_ptr<EmulatedRp1> rp1_;  // A Pi 5 only.
  const uint64_t access_nanos_;

  std::atomic<VirtualPanel *> panel_{nullptr};
  gpio_bits_t panel_pins_ = 0;
  VcdTrace vcd_;
  uint64_t refreshes_ = 0;
  bool finished_ = false;

  // Pictures and pacing, once per refresh.
  std::mutex after_refresh_mutex_;
  RefreshPictures pictures_;
  RefreshPacing pacing_{settings_.refresh_hz};
};

}  // namespace emulator
}  // namespace internal
}  // namespace rgb_matrix

#endif  // RGBMATRIX_EMULATOR_EMULATED_PERIPHERALS_H
