/*
 * Plays the part of the GPIO, timer, PWM and clock-manager registers in virtual time. A store or
 * load hook finds the running board, which takes its lock, turns the register pointer into a block
 * and word, applies the effect at the current virtual time and then lets the access time pass,
 * replaying PWM edges that fell due. Pin changes go from UpdateLevels to the virtual panel and the
 * trace. After a refresh, pictures and real-time pacing are handled outside the board lock, under
 * a mutex of their own.
 */
#include "emulator/emulated-peripherals.h"

#include <errno.h>
#include <time.h>

namespace rgb_matrix {
namespace internal {
namespace emulator {

namespace {
// Word offsets in the blocks.
constexpr int kGpset0 = 0x1C / 4;
constexpr int kGpclr0 = 0x28 / 4;
constexpr int kGplev0 = 0x34 / 4;
constexpr int kTimerClo = 0x04 / 4;
constexpr int kTimerChi = 0x08 / 4;
constexpr int kPwmCtl = 0x00 / 4;
constexpr int kPwmSta = 0x04 / 4;
constexpr int kPwmRng1 = 0x10 / 4;
constexpr int kPwmFif1 = 0x18 / 4;
constexpr int kCmPwmCtl = 0xA0 / 4;
constexpr int kCmPwmDiv = 0xA4 / 4;

constexpr uint32_t kPwen1 = 1u << 0;
constexpr uint32_t kSbit1 = 1u << 3;
constexpr uint32_t kPola1 = 1u << 4;
constexpr uint32_t kClrf1 = 1u << 6;
constexpr uint32_t kStaFull1 = 1u << 0;
constexpr uint32_t kStaEmpt1 = 1u << 1;
constexpr uint32_t kStaWerr1 = 1u << 2;
constexpr uint32_t kStaSta1 = 1u << 9;
constexpr uint32_t kCmPassword = 0x5Au << 24;
constexpr uint32_t kCmEnab = 1u << 4;
constexpr uint32_t kCmKill = 1u << 5;
constexpr uint32_t kCmBusy = 1u << 7;

int64_t RealNanos() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

// The deadline is absolute, so a sleep resumed after a signal still ends on time.
void SleepUntil(int64_t deadline) {
  struct timespec ts = {static_cast<time_t>(deadline / 1000000000),
                        static_cast<long>(deadline % 1000000000)};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) ==
         EINTR) {
  }
}
}  // namespace

std::atomic<EmulatedPeripherals *> g_running_board{nullptr};

EmulatedPeripherals::EmulatedPeripherals(const Settings &settings)
    : settings_(settings) {}

bool EmulatedPeripherals::OpenOutputs(std::string *error) {
  if (!settings_.png_path.empty() &&
      !png_.Open(settings_.png_path, settings_.png_scale, error))
    return false;
  if (!settings_.vcd_path.empty() && !vcd_.Open(settings_.vcd_path, error))
    return false;
  if (settings_.terminal) terminal_.Open(settings_.terminal_path);
  return true;
}

uint32_t *EmulatedPeripherals::Block(off_t offset) {
  switch (offset) {
    case 0x200000: return memory_[kGpio];
    case 0x3000: return memory_[kTimer];
    case 0x20C000: return memory_[kPwm];
    case 0x101000: return memory_[kClock];
    default: return nullptr;
  }
}

// Memory outside the blocks is ignored: a pointer below memory_ wraps to a huge index, so one
// comparison covers both sides. The store takes effect at now_ and Step then adds the 50 ns, so
// PWM edges that fall within the access come after it.
void EmulatedPeripherals::Stored(volatile uint32_t *reg, uint32_t value) {
  const size_t index = WordIndex(reg);
  if (index >= kBlocks * kWords) return;
  const int block = index / kWords;
  const int word = index % kWords;
  Inside inside(&lock_);
  switch (block) {
    case kGpio:
      // Most stores repeat the last one (the slowdown): no pin changes.
      if (word == kGpset0) {
        if ((latch_ | value) != latch_) {
          latch_ |= value;
          UpdateLevels(now_);
        }
      } else if (word == kGpclr0) {
        if ((latch_ & ~value) != latch_) {
          latch_ &= ~value;
          UpdateLevels(now_);
        }
      } else if (word <= 5) {
        FunctionSelectStored();
      }
      break;
    case kPwm: PwmStored(word, value); break;
    case kClock: ClockStored(word, value); break;
    default: break;  // The system timer ignores stores.
  }
  Step();
}

// Registers that depend on time or state are computed into memory_ when they are asked for; other
// words keep what they hold.
void EmulatedPeripherals::Loading(volatile uint32_t *reg) {
  const size_t index = WordIndex(reg);
  if (index >= kBlocks * kWords) return;
  const int block = index / kWords;
  const int word = index % kWords;
  Inside inside(&lock_);
  uint32_t *const mem = memory_[block];
  switch (block) {
    case kGpio:
      if (word == kGplev0) {
        // Levels given to SetInputLevels reach the pins here, so panel and trace see an input
        // change at the time of a level read.
        sampled_inputs_ = inputs_.load(std::memory_order_relaxed);
        UpdateLevels(now_);
        mem[word] = levels_;
      }
      break;
    case kTimer:
      if (word == kTimerClo) mem[word] = static_cast<uint32_t>(now_ / 1000);
      // Microseconds in two halves: the low word wraps after 2^32 of them, about 71.6 minutes, and
      // this one then goes from 0 to 1.
      if (word == kTimerChi) mem[word] = static_cast<uint32_t>(now_ / 1000 >> 32);
      break;
    case kPwm:
      if (word == kPwmSta) {
        // Empty speaks of the queue alone: while the last word is being sent, the empty and
        // running bits are both set.
        mem[word] = (fifo_count_ == kFifoWords ? kStaFull1 : 0) |
                    (fifo_count_ == 0 ? kStaEmpt1 : 0) |
                    (fifo_write_error_ ? kStaWerr1 : 0) |
                    (pwm_word_running_ ? kStaSta1 : 0);
      }
      break;
    default: break;
  }
  Step();
}

void EmulatedPeripherals::EndRefresh() {
  bool boundary;
  {
    // Held for the boundary alone: AfterRefresh may sleep or write pictures, and register accesses
    // of other threads would have to wait for it.
    Inside inside(&lock_);
    boundary = RefreshBoundary();
  }
  if (boundary) AfterRefresh();
}

void EmulatedPeripherals::Advance(int64_t nanos) {
  if (nanos <= 0) return;
  Inside inside(&lock_);
  now_ += nanos;
  if (now_ >= next_event_) RunEvents();
}

gpio_bits_t EmulatedPeripherals::PinLevels() {
  Inside inside(&lock_);
  return levels_;
}

uint64_t EmulatedPeripherals::Now() {
  Inside inside(&lock_);
  return now_;
}

// Combines latch, sampled inputs and PWM, each masked by the pins in that function, and reports a
// change as of `at`, which lies before now_ when RunEvents replays an older edge. Call it after
// changing any of these.
void EmulatedPeripherals::UpdateLevels(uint64_t at) {
  const gpio_bits_t levels = (latch_ & output_pins_) |
                             (sampled_inputs_ & input_pins_) |
                             (PwmOutputHigh() ? pwm_pins_ : 0);
  if (levels == levels_) return;
  const gpio_bits_t before = levels_;
  levels_ = levels;
  VirtualPanel *const panel = panel_.load(std::memory_order_relaxed);
  if (panel && ((before ^ levels) & panel_pins_))
    panel->PinsChanged(at, before, levels);
  if (vcd_.is_open()) vcd_.Changed(at, before, levels);
}

void EmulatedPeripherals::FunctionSelectStored() {
  gpio_bits_t outputs = 0, inputs = 0, pwm = 0;
  for (int pin = 0; pin < 32; ++pin) {
    // Three bits per pin, ten pins per word: pin 18 is in word 1, bits 24 to 26.
    const uint32_t function = (memory_[kGpio][pin / 10] >> (pin % 10 * 3)) & 7;
    if (function == 1) outputs |= 1u << pin;
    if (function == 0) inputs |= 1u << pin;
    // PWM channel 1: GPIO 18 in alternate function 5, GPIO 12 in 0.
    if ((pin == 18 && function == 2) || (pin == 12 && function == 4))
      pwm |= 1u << pin;
  }
  output_pins_ = outputs;
  input_pins_ = inputs;
  pwm_pins_ = pwm;
  UpdateLevels(now_);
}

// Polarity inverts both the word and the silence: with POLA1 set and SBIT1 clear, the pin idles
// high and goes low for the active part.
bool EmulatedPeripherals::PwmOutputHigh() const {
  const bool inverted = pwm_ctl_ & kPola1;
  if ((pwm_ctl_ & kPwen1) && pwm_word_running_) return pwm_mark_ != inverted;
  return ((pwm_ctl_ & kSbit1) != 0) != inverted;  // Silence between words.
}

// Takes the next word from the FIFO and sets its two edges, or goes silent if the PWM is off, its
// clock stopped or the FIFO empty. With 4 ns ticks, data 3 and range 10, a word begun at 1000 has
// its mark end at 1012 and itself ends at 1040. Callers follow up with UpdateLevels and
// SchedulePwm.
void EmulatedPeripherals::StartPwmWord(uint64_t at) {
  if (!(pwm_ctl_ & kPwen1) || tick_nanos_ == 0 || fifo_count_ == 0) {
    pwm_word_running_ = false;
    pwm_mark_ = false;
    return;
  }
  const uint32_t data = fifo_[fifo_head_];
  fifo_head_ = (fifo_head_ + 1) % kFifoWords;
  --fifo_count_;
  // A zero range counts as one tick, so that a word takes time and the loop in RunEvents moves on.
  const uint64_t range = pwm_range_ ? pwm_range_ : 1;
  // One period of `range` ticks, active for the first `data` of them.
  const uint64_t active = data < range ? data : range;
  pwm_word_running_ = true;
  pwm_mark_ = active > 0;
  pwm_mark_end_ = at + active * tick_nanos_;
  pwm_word_end_ = at + range * tick_nanos_;
}

// A word active for its whole range has no edge inside it, so its end is the next event. All ones
// mean that nothing is due.
void EmulatedPeripherals::SchedulePwm() {
  if (!pwm_word_running_) {
    next_event_ = ~0ull;
  } else if (pwm_mark_ && pwm_mark_end_ < pwm_word_end_) {
    next_event_ = pwm_mark_end_;
  } else {
    next_event_ = pwm_word_end_;
  }
}

// PWM edges happen at their own times, between register accesses.
void EmulatedPeripherals::RunEvents() {
  while (next_event_ <= now_) {
    const uint64_t at = next_event_;
    // Past the mark's end the word goes on inactive. Otherwise it is over, and the next starts at
    // this same time, so queued words follow without a gap.
    if (pwm_mark_ && at == pwm_mark_end_ && at < pwm_word_end_) {
      pwm_mark_ = false;
    } else {
      StartPwmWord(at);
    }
    UpdateLevels(at);
    SchedulePwm();
  }
}

void EmulatedPeripherals::PwmStored(int word, uint32_t value) {
  uint32_t *const mem = memory_[kPwm];
  switch (word) {
    case kPwmCtl: {
      // Cleared first, so that a store that clears the FIFO and enables the PWM at once doesn't
      // send old words.
      if (value & kClrf1) {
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
        StartPwmWord(now_);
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
      // Queued first, then started: with the clock running, a word stored while the enabled PWM is
      // idle leaves the FIFO at once.
      if ((pwm_ctl_ & kPwen1) && !pwm_word_running_) StartPwmWord(now_);
      break;
    default: break;
  }
  UpdateLevels(now_);
  SchedulePwm();
}

// An accepted store to either register works out the tick from both, so their order doesn't
// matter. Storing 0x5A002000 as the divisor gives divider 2, and with source 6 enabled a tick of 4
// ns. The low 12 bits of the divisor don't affect the tick.
void EmulatedPeripherals::ClockStored(int word, uint32_t value) {
  uint32_t *const mem = memory_[kClock];
  if (word != kCmPwmCtl && word != kCmPwmDiv) return;
  if ((value & 0xFF000000u) != kCmPassword) {  // Ignored without password.
    // Puts the last accepted value back, so that a later load doesn't return the rejected one.
    mem[word] = word == kCmPwmCtl ? clock_ctl_ : clock_div_;
    return;
  }
  if (word == kCmPwmDiv) {
    clock_div_ = value & 0x00FFFFFF;
  } else {
    // The busy bit is masked out of the store and set below while the clock ticks; kill overrides
    // enable.
    clock_ctl_ = value & 0x00FFFF7F;
    if (value & kCmKill) clock_ctl_ &= ~kCmEnab;
  }
  const uint32_t source = clock_ctl_ & 0xF;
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

void EmulatedPeripherals::AttachPanel(const PanelWiring &wiring) {
  Inside inside(&lock_);
  if (panel_.load(std::memory_order_relaxed)) return;  // Wired once.
  PanelWiring w = wiring;
  w.chip = settings_.chip;
  if (settings_.row_address_type >= 0)
    w.row_address_type = settings_.row_address_type;
  VirtualPanel *panel = new VirtualPanel(w);
  panel->Attach(now_, levels_);
  panel_pins_ = panel->pins();
  // Published last, with release, so that a thread that gets the pointer from panel() finds the
  // panel already attached.
  panel_.store(panel, std::memory_order_release);
}

bool EmulatedPeripherals::ChipRegister(int line, int chip, int latch_clocks,
                                       uint16_t *value) {
  Inside inside(&lock_);
  VirtualPanel *const panel = panel_.load(std::memory_order_relaxed);
  return panel && panel->ChipRegister(line, chip, latch_clocks, value);
}

bool EmulatedPeripherals::RefreshBoundary() {
  ++refreshes_;
  VirtualPanel *const panel = panel_.load(std::memory_order_relaxed);
  if (panel) panel->EndRefresh(now_);
  // The trace holds set-up and the first vcdframes refreshes.
  if (settings_.vcd_frames > 0 &&
      refreshes_ == static_cast<uint64_t>(settings_.vcd_frames))
    vcd_.Close();
  return !finished_;
}

void EmulatedPeripherals::AfterRefresh() {
  std::lock_guard<std::mutex> l(after_refresh_mutex_);
  const int64_t now = RealNanos();
  VirtualPanel *const panel = panel_.load(std::memory_order_acquire);
  const bool png_due = png_.is_open() && now >= next_png_;
  const bool terminal_due = terminal_.is_open() && now >= next_terminal_;
  if (panel && (png_due || terminal_due)) {
    const std::vector<uint8_t> rgb = panel->Picture();
    if (png_due) {
      png_.Write(panel->width(), panel->height(), rgb);
      next_png_ = now + 250000000;  // A few times a second.
    }
    if (terminal_due) {
      terminal_.Draw(panel->width(), panel->height(), rgb);
      next_terminal_ = now + 100000000;
    }
  }
  if (settings_.refresh_hz > 0) {
    // Pace by sleeping: no real-time priority, no spinning.
    const int64_t period = 1000000000LL / settings_.refresh_hz;
    int64_t target = deadline_ + period;
    const int64_t real = RealNanos();
    // At 100 Hz the period is 10 ms; after a refresh of 25 ms the target is past and becomes the
    // present, so no burst of short refreshes follows. The first call doesn't sleep for the same
    // reason, as deadline_ starts at 0.
    if (target < real) target = real;  // Behind: don't catch up.
    deadline_ = target;
    if (target > real) SleepUntil(target);
  }
}

void EmulatedPeripherals::CompleteLastRefresh() {
  Inside inside(&lock_);
  VirtualPanel *const panel = panel_.load(std::memory_order_relaxed);
  if (panel) panel->CompleteLastRefresh(now_);
}

void EmulatedPeripherals::Finish() {
  {
    // finished_ makes a second call return at once and later refreshes skip pictures and pacing.
    // The lock is given up before the mutex is taken, as AfterRefresh can hold that through a
    // sleep.
    Inside inside(&lock_);
    if (finished_) return;
    finished_ = true;
    VirtualPanel *const panel = panel_.load(std::memory_order_relaxed);
    if (panel) panel->CompleteLastRefresh(now_);
    vcd_.Close();
  }
  std::lock_guard<std::mutex> l(after_refresh_mutex_);
  VirtualPanel *const panel = panel_.load(std::memory_order_acquire);
  if (!panel) return;
  const std::vector<uint8_t> rgb = panel->Picture();
  png_.Write(panel->width(), panel->height(), rgb);
  terminal_.Draw(panel->width(), panel->height(), rgb);
}

}  // namespace emulator

// The hooks behind LoadRegister and StoreRegister; here, so that the
// board's handlers inline into them.
[[gnu::flatten]] void EmulatedRegisterStored(volatile uint32_t *reg, uint32_t value) {
  emulator::EmulatedPeripherals *const board =
      emulator::g_running_board.load(std::memory_order_acquire);
  // Without a running board the hook does nothing and no virtual time passes.
  if (board) board->Stored(reg, value);
}

[[gnu::flatten]] void EmulatedRegisterLoading(volatile uint32_t *reg) {
  emulator::EmulatedPeripherals *const board =
      emulator::g_running_board.load(std::memory_order_acquire);
  if (board) board->Loading(reg);
}

}  // namespace internal
}  // namespace rgb_matrix
