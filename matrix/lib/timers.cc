#include "timers.h"

#include <time.h>

#include "busy-wait.h"
#include "emulator/emulator.h"
#include "pi-board.h"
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

namespace internal {

// The emulated board's sleeps end exactly on time: nothing to allow for, so
// waits sleep (in virtual time) instead of polling emulated registers.
int SleepJitterAllowanceMicroseconds() {
  if (OnEmulatedBoard()) return 0;
  return JitterAllowanceMicroseconds(GetPiModel());
}

void SleepOrAdvance(long nanos) {
  if (OnEmulatedBoard()) {
    emulator::AdvanceNanos(nanos);
    return;
  }
  struct timespec ts = {static_cast<time_t>(nanos / 1000000000),
                        static_cast<long>(nanos % 1000000000)};
  nanosleep(&ts, NULL);
}

void BusyWaitMicrosecondsSince(uint32_t start_us, uint32_t duration_us) {
  if (OnEmulatedBoard()) {
    const uint32_t elapsed = GetMicrosecondCounter() - start_us;
    if (elapsed < duration_us) {
      emulator::AdvanceNanos((duration_us - elapsed) * 1000L);
    }
    return;
  }
  while (GetMicrosecondCounter() - start_us < duration_us) {
  }
}

}  // namespace internal

bool Timers::Init() {
  if (!mmap_all_bcm_registers_once()) return false;
  internal::SelectBusyWaitLoop(GetPiModel());
  internal::TuneSystemForRealtime();
  return true;
}

void Timers::sleep_nanos(long nanos) {
  // Virtual time has no oversleep to correct: the wait is exact.
  if (internal::OnEmulatedBoard()) {
    internal::emulator::AdvanceNanos(nanos);
    return;
  }
  static const long kJitterAllowanceNanos =
      internal::SleepJitterAllowanceMicroseconds() * 1000;
  if (s_Timer1Mhz) {
    if (nanos > kJitterAllowanceNanos + 5000) {
      // Sleep a little less than asked, then make up the rest on the clock.
      const uint32_t before = LoadRegister(s_Timer1Mhz);
      internal::SleepOrAdvance(nanos - kJitterAllowanceNanos);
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
      internal::SleepOrAdvance(nanos - 12000);
    } else {
      internal::BusyWaitNanos(nanos);
    }
  }
}

}  // namespace rgb_matrix
