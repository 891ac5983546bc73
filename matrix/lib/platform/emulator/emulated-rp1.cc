/*
 * Models stores that take effect later than they are issued. Posted queues a store with its
 * landing time, LandNext applies the oldest to state_, and Loading copies a register from state_
 * to the mapped memory_. Stores due before a read must be landed before Loading, or it shows old
 * values. PinSetUpChanged derives the pin masks from state_, so that Levels needs no pass over the
 * pins.
 */
#include "emulator/emulated-rp1.h"


namespace rgb_matrix {
namespace internal {
namespace emulator {

namespace {
constexpr int kAliasShift = 10;  // Aliases at +0x1000 bytes: word bits 10-11.
constexpr int kAliasBits = 3 << kAliasShift;
constexpr uint32_t kPadReset = rp1::kPadOutputDisable | rp1::kPadPullDown;
}  // namespace

EmulatedRp1::EmulatedRp1() : memory_(kWords, 0), state_(kWords, 0) {
  for (int pin = 0; pin < rp1::kHeaderPins; ++pin) {
    state_[rp1::Ctrl(pin)] = rp1::kFuncselNone;
    state_[rp1::Pad(pin)] = kPadReset;
  }
  for (int word = 0; word < kWords; ++word) memory_[word] = state_[word];
  PinSetUpChanged();
}

void EmulatedRp1::Posted(int word, uint32_t value, uint64_t now) {
  // Two stores issued at 100 on an idle bus land at 125 and 150: the second waits for the first.
  const uint64_t start = last_landing_ > now ? last_landing_ : now;
  last_landing_ = start + kStoreNanos;
  in_flight_.push_back(Store{last_landing_, word, value});
}

// Needs at least one store in flight, as front() on an empty queue is undefined.
bool EmulatedRp1::LandNext() {
  const Store s = in_flight_.front();
  in_flight_.pop_front();
  const int base = s.word & ~kAliasBits;
  uint32_t &reg = state_[base];
  const uint32_t before = reg;
  switch ((s.word & kAliasBits) >> kAliasShift) {
    case 0: reg = s.value; break;
    case 1: reg ^= s.value; break;
    case 2: reg |= s.value; break;
    case 3: reg &= ~s.value; break;
  }
  if (reg == before) return false;
  // The pin masks don't depend on the output bits, so they stay valid here.
  if (base == rp1::kRioOut) return true;
  const bool set_up = base == rp1::kRioOe ||
                      (base >= rp1::Ctrl(0) && base <= rp1::Ctrl(27)) ||
                      (base >= rp1::Pad(0) && base <= rp1::Pad(27));
  if (set_up) PinSetUpChanged();
  return set_up;
}

void EmulatedRp1::PinSetUpChanged() {
  gpio_bits_t driven = 0, input_enabled = 0, pulled_up = 0;
  const uint32_t oe = state_[rp1::kRioOe];
  for (int pin = 0; pin < rp1::kHeaderPins; ++pin) {
    const uint32_t ctrl = state_[rp1::Ctrl(pin)];
    const uint32_t pad = state_[rp1::Pad(pin)];
    const gpio_bits_t bit = 1u << pin;
    // An override of the output or its enable would detach the pin from the RIO bits, so such a
    // pin doesn't count as driven.
    const bool follows_rio =
        (ctrl & rp1::kFuncselMask) == rp1::kFuncselSysRio &&
        (ctrl & (rp1::kOutOverMask | rp1::kOeOverMask)) == 0;
    if (follows_rio && !(pad & rp1::kPadOutputDisable) &&
        (pad & rp1::kPadInputEnable) && (oe & bit))
      driven |= bit;
    if (pad & rp1::kPadInputEnable) input_enabled |= bit;
    if (pad & rp1::kPadPullUp) pulled_up |= bit;
  }
  driven_ = driven;
  input_enabled_ = input_enabled;
  pulled_up_ = pulled_up;
}

void EmulatedRp1::Loading(int word) {
  const int base = word & ~kAliasBits;
  if (base == rp1::kRioIn) {
    // Levels keeps using this sample until the next load of kRioIn; a SetInputLevels in between
    // doesn't show.
    sampled_inputs_ = inputs_.load(std::memory_order_relaxed);
    state_[base] = Levels();
  }
  // Stored at the word asked for, so an alias reads as its register and a raw store's leftover is
  // replaced.
  memory_[word] = state_[base];
}

gpio_bits_t EmulatedRp1::Levels() const {
  const gpio_bits_t inputs = input_enabled_ & ~driven_;
  const gpio_bits_t floating = ~driven_ & ~inputs;
  return ((state_[rp1::kRioOut] & driven_) | (sampled_inputs_ & inputs) |
          (pulled_up_ & floating)) &
         ((1u << rp1::kHeaderPins) - 1);
}

}  // namespace emulator
}  // namespace internal
}  // namespace rgb_matrix
