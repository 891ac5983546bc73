/*
 * Waits for the pulse generators and a microsecond clock, both built on the platform and its board
 * family. PinPulser::Create() runs Init() first, so the registers are mapped before a pulse asks
 * for a wait. A wait is split by SleptPart() into a sleep and a busy-wait, and a hardware counter,
 * where there is one, measures how long the sleep really took.
 */
#include "timers.h"

#include "platform.h"
#include "register-access.h"

namespace rgb_matrix {

using internal::LoadRegister;

uint32_t GetMicrosecondCounter() {
  volatile uint32_t *const counter =
      internal::ThePlatform().Family().MicrosecondCounter();
  if (counter) return LoadRegister(counter);
  return static_cast<uint32_t>(internal::ThePlatform().MonotonicNanos() / 1000);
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
  internal::BoardFamily &family = platform.Family();
  if (family.WaitsOnOwnClock()) {
    family.BusyWaitNanos(nanos);
    return;
  }
  // Worked out on the first wait that gets here and kept for the rest of the process.
  static const long kJitterAllowanceNanos =
      platform.SleepJitterMicroseconds() * 1000;
  volatile uint32_t *const counter = family.MicrosecondCounter();
  const long slept = SleptPart(nanos, kJitterAllowanceNanos, counter != NULL);
  if (slept == 0) {
    family.BusyWaitNanos(nanos);
  } else if (counter) {
    // Sleep a little less than asked, then make up the rest on the clock.
    const uint32_t before = LoadRegister(counter);
    platform.Sleep(slept);
    const uint32_t after = LoadRegister(counter);
    // The unsigned difference survives a counter wrap: from 0xFFFFFFFF to 4 is 5 us, so 5000 ns.
    const uint32_t nanoseconds_passed = 1000 * (after - before);
    if (static_cast<long>(nanoseconds_passed) > nanos) return;
    family.BusyWaitNanos(nanos - nanoseconds_passed);
  } else {
    // Without the counter the oversleep can't be measured: allow for it.
    platform.Sleep(slept);
  }
}

long Timers::SleptPart(long nanos, long jitter_allowance_nanos,
                       bool oversleep_measured) {
  if (oversleep_measured) {
    // With an allowance of 60000, a wait of 65000 gives 0 and one of 65001 sleeps 5001.
    return nanos > jitter_allowance_nanos + 5000
               ? nanos - jitter_allowance_nanos
               : 0;
  }
  // A wait of 20000 sleeps 8000; 17000 gives 0.
  return nanos > 17000 ? nanos - 12000 : 0;
}

}  // namespace rgb_matrix
