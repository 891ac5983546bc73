#include "emulator/refresh-pacing.h"

#include <errno.h>
#include <time.h>

namespace rgb_matrix {
namespace internal {
namespace emulator {

namespace {
void SleepUntil(int64_t deadline) {
  struct timespec ts = {static_cast<time_t>(deadline / 1000000000),
                        static_cast<long>(deadline % 1000000000)};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) ==
         EINTR) {
  }
}
}  // namespace

int64_t RealNanos() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

void RefreshPacing::Wait() {
  if (refresh_hz_ <= 0) return;
  // Pace by sleeping: no real-time priority, no spinning.
  const int64_t period = 1000000000LL / refresh_hz_;
  int64_t target = deadline_ + period;
  const int64_t real = RealNanos();
  if (target < real) target = real;  // Behind: don't catch up.
  deadline_ = target;
  if (target > real) SleepUntil(target);
}

}  // namespace emulator
}  // namespace internal
}  // namespace rgb_matrix
