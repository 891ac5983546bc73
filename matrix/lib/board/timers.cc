#include "timers.h"

#include <time.h>

#include "platform.h"
#include "register-access.h"

namespace rgb_matrix {

using internal::LoadRegister;

uint32_t GetMicrosecondCounter() {
  volatile uint32_t *const counter =
      internal::ThePlatform().Family().MicrosecondCounter();
  if (counter) return LoadRegister(counter);
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  const uint64_t micros =
      static_cast<uint64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
  return static_cast<uint32_t>(micros);
}

bool Timers::Init() {
  internal::BoardFamily &family = internal::ThePlatform().Family();
  if (!family.MapBlocks()) return false;
  family.PrepareOutput();
  return true;
}

void Timers::sleep_nanos(long nanos) {
  internal::Platform &platform = internal::ThePlatform();
  // An exact sleep (virtual time) has no oversleep to correct.
  if (platform.SleepJitterMicroseconds() == 0) {
    platform.Sleep(nanos);
    return;
  }
  static const long kJitterAllowanceNanos =
      platform.SleepJitterMicroseconds() * 1000;
  internal::BoardFamily &family = platform.Family();
  volatile uint32_t *const counter = family.MicrosecondCounter();
  if (counter) {
    if (nanos > kJitterAllowanceNanos + 5000) {
      // Sleep a little less than asked, then make up the rest on the clock.
      const uint32_t before = LoadRegister(counter);
      platform.Sleep(nanos - kJitterAllowanceNanos);
      const uint32_t after = LoadRegister(counter);
      const uint32_t nanoseconds_passed = 1000 * (after - before);
      if (static_cast<long>(nanoseconds_passed) > nanos) return;
      family.BusyWaitNanos(nanos - nanoseconds_passed);
    } else {
      family.BusyWaitNanos(nanos);
    }
  } else {
    // Without the counter the oversleep can't be measured: allow for it.
    if (nanos > 17000) {
      platform.Sleep(nanos - 12000);
    } else {
      family.BusyWaitNanos(nanos);
    }
  }
}

}  // namespace rgb_matrix
