// The emulated board's virtual time and its timed events: the PWM's edges,
// which happen between register accesses.
#ifndef RGBMATRIX_EMULATOR_VIRTUAL_CLOCK_H
#define RGBMATRIX_EMULATOR_VIRTUAL_CLOCK_H

#include "emulator/emulator-layer.h"

#include <stdint.h>

namespace rgb_matrix {
namespace internal {
namespace emulator {

class VirtualClock {
 public:
  static constexpr uint64_t kNever = ~0ull;

  uint64_t now() const { return now_; }
  // Moves time on; true when the next event is due.
  bool Advance(uint64_t nanos) {
    now_ += nanos;
    return now_ >= next_event_;
  }
  // The time of the next event; kNever for none.
  uint64_t next_event() const { return next_event_; }
  void ScheduleNext(uint64_t at) { next_event_ = at; }

 private:
  uint64_t now_ = 0;
  uint64_t next_event_ = kNever;
};

}  // namespace emulator
}  // namespace internal
}  // namespace rgb_matrix

#endif  // RGBMATRIX_EMULATOR_VIRTUAL_CLOCK_H
