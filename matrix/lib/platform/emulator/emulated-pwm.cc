/*
 * Plays queued FIFO words as pulses in virtual time. Stored updates the registers and starts a
 * word when the channel is enabled and idle. From then on NextEvent gives the time to pass to
 * RunEvent, which ends the active part or begins the next word. OutputHigh derives the level from
 * that state, the silence bit and the polarity.
 */
#include "emulator/emulated-pwm.h"

namespace rgb_matrix {
namespace internal {
namespace emulator {

namespace {
// Word offsets in the block.
constexpr int kPwmCtl = 0x00 / 4;
constexpr int kPwmRng1 = 0x10 / 4;
constexpr int kPwmFif1 = 0x18 / 4;

constexpr uint32_t kPwen1 = 1u << 0;
constexpr uint32_t kSbit1 = 1u << 3;
constexpr uint32_t kPola1 = 1u << 4;
constexpr uint32_t kClrf1 = 1u << 6;
}  // namespace

bool EmulatedPwm::OutputHigh() const {
  const bool inverted = pwm_ctl_ & kPola1;
  if ((pwm_ctl_ & kPwen1) && pwm_word_running_) return pwm_mark_ != inverted;
  return ((pwm_ctl_ & kSbit1) != 0) != inverted;  // Silence between words.
}

// Takes the oldest word off the FIFO, or goes idle when the channel is off, the clock gives no
// tick or no word waits. With a range of 100, a word of 30 and 10 ns ticks, a start at 0 sets
// pwm_mark_end_ to 300 and pwm_word_end_ to 1000.
void EmulatedPwm::StartPwmWord(uint64_t at) {
  const uint64_t tick_nanos = clock_->pwm_tick_nanos();
  if (!(pwm_ctl_ & kPwen1) || tick_nanos == 0 || fifo_count_ == 0) {
    pwm_word_running_ = false;
    pwm_mark_ = false;
    return;
  }
  const uint32_t data = fifo_[fifo_head_];
  fifo_head_ = (fifo_head_ + 1) % kFifoWords;
  --fifo_count_;
  const uint64_t range = pwm_range_ ? pwm_range_ : 1;
  // One period of `range` ticks, active for the first `data` of them.
  const uint64_t active = data < range ? data : range;
  pwm_word_running_ = true;
  pwm_mark_ = active > 0;
  pwm_mark_end_ = at + active * tick_nanos;
  pwm_word_end_ = at + range * tick_nanos;
}

uint64_t EmulatedPwm::NextEvent() const {
  if (!pwm_word_running_) return VirtualClock::kNever;
  // A word at least as large as its range stays active to its end, so full words join without a
  // gap.
  if (pwm_mark_ && pwm_mark_end_ < pwm_word_end_) return pwm_mark_end_;
  return pwm_word_end_;
}

void EmulatedPwm::RunEvent(uint64_t at) {
  if (pwm_mark_ && at == pwm_mark_end_ && at < pwm_word_end_) {
    pwm_mark_ = false;
  } else {
    StartPwmWord(at);
  }
}

void EmulatedPwm::Stored(int word, uint32_t value, uint64_t now) {
  uint32_t *const mem = memory_;
  switch (word) {
    case kPwmCtl: {
      if (value & kClrf1) {
        // Drops the waiting words; this alone does not cut short the one in progress.
        fifo_count_ = 0;
        fifo_head_ = 0;
      }
      const bool was_enabled = pwm_ctl_ & kPwen1;
      pwm_ctl_ = value & ~kClrf1;  // Clearing the FIFO is a one-shot action.
      mem[word] = pwm_ctl_;
      if (!(pwm_ctl_ & kPwen1)) {
        pwm_word_running_ = false;
        pwm_mark_ = false;
      } else if (!was_enabled || !pwm_word_running_) {
        StartPwmWord(now);
      }
      break;
    }
    case kPwmSta:  // Error flags are cleared by writing 1.
      if (value & kStaWerr1) fifo_write_error_ = false;
      break;
    case kPwmRng1: pwm_range_ = value; break;
    case kPwmFif1:
      if (fifo_count_ == kFifoWords) {
        fifo_write_error_ = true;
      } else {
        fifo_[(fifo_head_ + fifo_count_) % kFifoWords] = value;
        ++fifo_count_;
      }
      // An idle channel has no event pending, so the store itself must start the word.
      if ((pwm_ctl_ & kPwen1) && !pwm_word_running_) StartPwmWord(now);
      break;
    default: break;
  }
}

}  // namespace emulator
}  // namespace internal
}  // namespace rgb_matrix
