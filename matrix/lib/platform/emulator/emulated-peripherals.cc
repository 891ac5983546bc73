#include "emulator/emulated-peripherals.h"

#include "emulator/access-record.h"

namespace rgb_matrix {
namespace internal {
namespace emulator {

std::atomic<EmulatedPeripherals *> g_running_board{nullptr};

EmulatedPeripherals::EmulatedPeripherals(const Settings &settings)
    : settings_(settings),
      rp1_(settings.board == "pi5" ? new EmulatedRp1 : nullptr),
      access_nanos_(rp1_ ? kRp1IssueNanos : kAccessNanos) {}

bool EmulatedPeripherals::OpenOutputs(std::string *error) {
  if (!pictures_.OpenPng(settings_, error)) return false;
  if (!settings_.vcd_path.empty() && !vcd_.Open(settings_.vcd_path, error))
    return false;
  pictures_.OpenTerminal(settings_);
  return true;
}

uint32_t *EmulatedPeripherals::Block(off_t offset) {
  // No Pi 1-4 block on a Pi 5 (it has no /dev/mem at those addresses).
  if (rp1_) return offset == kRp1GpioWindowOffset ? rp1_->memory() : nullptr;
  switch (offset) {
    case 0x200000: return memory_[kGpio];
    case 0x3000: return memory_[kTimer];
    case 0x20C000: return memory_[kPwm];
    case 0x101000: return memory_[kClock];
    default: return nullptr;
  }
}

void EmulatedPeripherals::Rp1Stored(int word, uint32_t value) {
  rp1_->Posted(word, value, clock_.now());
  clock_.ScheduleNext(rp1_->NextLanding());
  Step();
}

void EmulatedPeripherals::Rp1Loading(int word) {
  // The read returns once every posted store has landed, and then some.
  const uint64_t returns = rp1_->ReadReturns(clock_.now());
  if (clock_.Advance(returns - clock_.now())) RunEvents();
  rp1_->Loading(word);
}

void EmulatedPeripherals::Stored(volatile uint32_t *reg, uint32_t value) {
  if (rp1_) {
    const size_t word = Rp1WordIndex(reg);
    if (word >= EmulatedRp1::kWords) return;
    Inside inside(&lock_);
    Rp1Stored(word, value);
    return;
  }
  const size_t index = WordIndex(reg);
  if (index >= kBlocks * kWords) return;
  const int block = index / kWords;
  const int word = index % kWords;
  Inside inside(&lock_);
  switch (block) {
    case kGpio:
      if (gpio_.Stored(word, value)) UpdateLevels(clock_.now());
      break;
    case kPwm:
      pwm_.Stored(word, value, clock_.now());
      UpdateLevels(clock_.now());
      clock_.ScheduleNext(pwm_.NextEvent());
      break;
    case kClock: clock_manager_.Stored(word, value); break;
    default: break;  // The system timer ignores stores.
  }
  Step();
}

void EmulatedPeripherals::StoredRepeatedly(volatile uint32_t *reg,
                                           uint32_t value, int times) {
  if (rp1_) {
    // Each repeat is a store of its own on the bus.
    const size_t word = Rp1WordIndex(reg);
    if (word >= EmulatedRp1::kWords) return;
    Inside inside(&lock_);
    for (int i = 0; i < times; ++i) Rp1Stored(word, value);
    return;
  }
  const size_t index = WordIndex(reg);
  if (index >= kBlocks * kWords) return;
  if (index / kWords != kGpio) {
    for (int i = 0; i < times; ++i) Stored(reg, value);
    return;
  }
  // The GPIO's series under one hold of the lock, each store as Stored
  // takes it: the slowdown's repeats change no pin, but time runs on.
  const int word = index % kWords;
  Inside inside(&lock_);
  for (int i = 0; i < times; ++i) {
    if (gpio_.Stored(word, value)) UpdateLevels(clock_.now());
    Step();
  }
}

void EmulatedPeripherals::Loading(volatile uint32_t *reg) {
  if (rp1_) {
    const size_t word = Rp1WordIndex(reg);
    if (word >= EmulatedRp1::kWords) return;
    Inside inside(&lock_);
    Rp1Loading(word);
    return;
  }
  const size_t index = WordIndex(reg);
  if (index >= kBlocks * kWords) return;
  const int block = index / kWords;
  const int word = index % kWords;
  Inside inside(&lock_);
  switch (block) {
    case kGpio:
      if (word == EmulatedGpio::kGplev0) {
        gpio_.SampleInputs();
        UpdateLevels(clock_.now());
        memory_[kGpio][word] = levels_;
      }
      break;
    case kTimer: timer_.Loading(word, clock_.now()); break;
    case kPwm: pwm_.Loading(word); break;
    default: break;
  }
  Step();
}

void EmulatedPeripherals::EndRefresh() {
  bool boundary;
  {
    Inside inside(&lock_);
    boundary = RefreshBoundary();
  }
  if (boundary) AfterRefresh();
}

void EmulatedPeripherals::Advance(int64_t nanos) {
  if (nanos <= 0) return;
  Inside inside(&lock_);
  if (clock_.Advance(nanos)) RunEvents();
}

gpio_bits_t EmulatedPeripherals::PinLevels() {
  Inside inside(&lock_);
  return levels_;
}

uint64_t EmulatedPeripherals::Now() {
  Inside inside(&lock_);
  return clock_.now();
}

void EmulatedPeripherals::UpdateLevels(uint64_t at) {
  const gpio_bits_t levels =
      rp1_ ? rp1_->Levels() : gpio_.Levels(pwm_.OutputHigh());
  if (levels == levels_) return;
  const gpio_bits_t before = levels_;
  levels_ = levels;
  VirtualPanel *const panel = panel_.load(std::memory_order_relaxed);
  if (panel && ((before ^ levels) & panel_pins_))
    panel->PinsChanged(at, before, levels);
  if (vcd_.is_open()) vcd_.Changed(at, before, levels);
}

// PWM edges, and on a Pi 5 the landing of posted stores, happen at their
// own times, between register accesses.
void EmulatedPeripherals::RunEvents() {
  if (rp1_) {
    while (rp1_->NextLanding() <= clock_.now()) {
      const uint64_t at = rp1_->NextLanding();
      if (rp1_->LandNext()) UpdateLevels(at);
    }
    clock_.ScheduleNext(rp1_->NextLanding());
    return;
  }
  while (clock_.next_event() <= clock_.now()) {
    const uint64_t at = clock_.next_event();
    pwm_.RunEvent(at);
    UpdateLevels(at);
    clock_.ScheduleNext(pwm_.NextEvent());
  }
}

void EmulatedPeripherals::EndPulseInProgress() {
  // On a Pi 5 the pulse ends with the stores in flight.
  if (rp1_) {
    if (rp1_->last_landing() > clock_.now())
      clock_.Advance(rp1_->last_landing() - clock_.now());
    RunEvents();
    return;
  }
  // A pulse is a few FIFO words, two events each; the bound only guards
  // against a channel that would never stop by itself.
  constexpr int kMostEvents = 4 * EmulatedPwm::kFifoWords;
  for (int i = 0; i < kMostEvents && clock_.next_event() != VirtualClock::kNever;
       ++i) {
    if (clock_.next_event() > clock_.now())
      clock_.Advance(clock_.next_event() - clock_.now());
    RunEvents();
  }
}

void EmulatedPeripherals::AttachPanel(const PanelWiring &wiring) {
  Inside inside(&lock_);
  if (panel_.load(std::memory_order_relaxed)) return;  // Wired once.
  PanelWiring w = wiring;
  w.chip = settings_.chip;
  if (settings_.row_address_type >= 0)
    w.row_address_type = settings_.row_address_type;
  VirtualPanel *panel = new VirtualPanel(w);
  panel->Attach(clock_.now(), levels_);
  panel_pins_ = panel->pins();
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
  if (panel) panel->EndRefresh(clock_.now());
  // The trace holds set-up and the first vcdframes refreshes. The last
  // pulse is still lit at the boundary (the next refresh waits for it): the
  // trace ends once it is over.
  if (settings_.vcd_frames > 0 &&
      refreshes_ == static_cast<uint64_t>(settings_.vcd_frames)) {
    EndPulseInProgress();
    vcd_.Close();
  }
  return !finished_;
}

void EmulatedPeripherals::AfterRefresh() {
  std::lock_guard<std::mutex> l(after_refresh_mutex_);
  pictures_.Refreshed(RealNanos(), panel_.load(std::memory_order_acquire));
  pacing_.Wait();
}

void EmulatedPeripherals::CompleteLastRefresh() {
  Inside inside(&lock_);
  VirtualPanel *const panel = panel_.load(std::memory_order_relaxed);
  if (panel) panel->CompleteLastRefresh(clock_.now());
}

void EmulatedPeripherals::Finish() {
  {
    Inside inside(&lock_);
    if (finished_) return;
    finished_ = true;
    EndPulseInProgress();
    VirtualPanel *const panel = panel_.load(std::memory_order_relaxed);
    if (panel) panel->CompleteLastRefresh(clock_.now());
    vcd_.Close();
  }
  std::lock_guard<std::mutex> l(after_refresh_mutex_);
  pictures_.Final(panel_.load(std::memory_order_acquire));
}

}  // namespace emulator

namespace emulator {
namespace {
// The observer behind LoadRegister and StoreRegister; here, so that the
// board's handlers inline into it. A record started by a test sees every
// access first (also with no board, on plain memory).
class BoardObserver final : public RegisterObserver {
 public:
  [[gnu::flatten]] void Stored(volatile uint32_t *reg,
                               uint32_t value) override {
    RecordAccess(reg, value, true);
    EmulatedPeripherals *const board =
        g_running_board.load(std::memory_order_acquire);
    if (board) board->Stored(reg, value);
  }

  [[gnu::flatten]] void StoredRepeatedly(volatile uint32_t *reg,
                                         uint32_t value, int times) override {
    RecordRepeatedStore(reg, value, times);
    EmulatedPeripherals *const board =
        g_running_board.load(std::memory_order_acquire);
    if (board) board->StoredRepeatedly(reg, value, times);
  }

  [[gnu::flatten]] void Loading(volatile uint32_t *reg) override {
    RecordAccess(reg, 0, false);
    EmulatedPeripherals *const board =
        g_running_board.load(std::memory_order_acquire);
    if (board) board->Loading(reg);
  }
};
}  // namespace

RegisterObserver &Observer() {
  static RegisterObserver *const observer = new BoardObserver;  // Outlives exit.
  return *observer;
}

}  // namespace emulator
}  // namespace internal
}  // namespace rgb_matrix
