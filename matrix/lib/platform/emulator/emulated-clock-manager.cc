/*
 * Turns accepted stores to the PWM clock's control and divider registers into one tick length,
 * then writes the resulting values back to the mapped memory, where loads find them.
 */
#include "emulator/emulated-clock-manager.h"

namespace rgb_matrix {
namespace internal {
namespace emulator {

namespace {
// Word offsets in the block.
constexpr int kCmPwmCtl = 0xA0 / 4;
constexpr int kCmPwmDiv = 0xA4 / 4;

constexpr uint32_t kCmPassword = 0x5Au << 24;
constexpr uint32_t kCmEnab = 1u << 4;
constexpr uint32_t kCmKill = 1u << 5;
constexpr uint32_t kCmBusy = 1u << 7;
}  // namespace

void EmulatedClockManager::Stored(int word, uint32_t value) {
  uint32_t *const mem = memory_;
  if (word != kCmPwmCtl && word != kCmPwmDiv) return;
  if ((value & 0xFF000000u) != kCmPassword) {  // Ignored without password.
    // Puts the last accepted value back, so a load never sees the rejected one.
    mem[word] = word == kCmPwmCtl ? clock_ctl_ : clock_div_;
    return;
  }
  if (word == kCmPwmDiv) {
    clock_div_ = value & 0x00FFFFFF;
  } else {
    // Drops bit 7, busy: it is derived from the tick below, not stored.
    clock_ctl_ = value & 0x00FFFF7F;
    if (value & kCmKill) clock_ctl_ &= ~kCmEnab;
  }
  const uint32_t source = clock_ctl_ & 0xF;
  // Whole part only, fraction bits dropped: 5 << 12 with source 6 gives 5 * 2 = 10 ns.
  const uint64_t divider = (clock_div_ >> 12) & 0xFFF;
  tick_nanos_ = 0;
  if ((clock_ctl_ & kCmEnab) && divider > 0) {
    if (source == 6) tick_nanos_ = divider * kPlldTickNanos;
    if (source == 1) tick_nanos_ = divider * 52;  // 19.2 MHz oscillator.
  }
  if (tick_nanos_) clock_ctl_ |= kCmBusy;
  mem[kCmPwmCtl] = clock_ctl_;
  mem[kCmPwmDiv] = clock_div_;
}

}  // namespace emulator
}  // namespace internal
}  // namespace rgb_matrix
