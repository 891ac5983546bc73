#include "timers.h"

#include <time.h>

#include "busy-wait.h"
#include "pi-board.h"
#include "platform.h"
#include "realtime-tuning.h"
#include "register-access.h"
#include "register-mapping.h"

namespace rgb_matrix {

using internal::LoadRegister;
using internal::s_Timer1Mhz;

uint32_t GetMicrosecondCounter() {
  if (s_Timer1Mhz) return LoadRegister(s_Timer1Mhz);
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  const uint64_t micros =
      static_cast<uint64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
  return static_cast<uint32_t>(micros);
}

bool Timers::Init() {
  if (!mmap_all_bcm_registers_once()) return false;
  internal::SelectBusyWaitLoop(GetPiModel());
  internal::TuneSystemForRealtime();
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
  if (s_Timer1Mhz) {
    if (nanos > kJitterAllowanceNanos + 5000) {
      // Sleep a little less than asked, then make up the rest on the clock.
      const uint32_t before = LoadRegister(s_Timer1Mhz);
      platform.Sleep(nanos - kJitterAllowanceNanos);
      const uint32_t after = LoadRegister(s_Timer1Mhz);
      const uint32_t nanoseconds_passed = 1000 * (after - before);
      if (static_cast<long>(nanoseconds_passed) > nanos) return;
      internal::BusyWaitNanos(nanos - nanoseconds_passed);
    } else {
      internal::BusyWaitNanos(nanos);
    }
  } else {
    // Without the counter the oversleep can't be measured: allow for it.
    if (nanos > 17000) {
      platform.Sleep(nanos - 12000);
    } else {
      internal::BusyWaitNanos(nanos);
    }
  }
}

}  // namespace rgb_matrix
