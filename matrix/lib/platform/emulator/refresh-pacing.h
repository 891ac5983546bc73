// The emulated board's pace (refresh=HZ): after each refresh the refresh
// thread sleeps in real time until the next one is due.
#ifndef RGBMATRIX_EMULATOR_REFRESH_PACING_H
#define RGBMATRIX_EMULATOR_REFRESH_PACING_H

#include "emulator/emulator-layer.h"

#include <stdint.h>

namespace rgb_matrix {
namespace internal {
namespace emulator {

// Real time (CLOCK_MONOTONIC) in nanoseconds.
int64_t RealNanos();

class RefreshPacing {
 public:
  // 0 or less: no pacing.
  explicit RefreshPacing(int refresh_hz) : refresh_hz_(refresh_hz) {}

  // After a refresh: sleeps until the next refresh is due.
  void Wait();

 private:
  const int refresh_hz_;
  int64_t deadline_ = 0;
};

}  // namespace emulator
}  // namespace internal
}  // namespace rgb_matrix

#endif  // RGBMATRIX_EMULATOR_REFRESH_PACING_H
