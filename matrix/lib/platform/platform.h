// The platform: everything the library asks of the board it runs on.
//
// The library above this seam (pins, timers, the refresh thread, the matrix)
// is the same on every board; it reaches the board only through the two
// interfaces here and the register accesses of register-access.h.
//
// A board family (BoardFamily) is one GPIO chip and its register blocks:
//
// - MapBlocks: maps the family's register blocks (through the platform's
//   MapBlock, register-access.h), once; false when the pins' block can't be
//   mapped.
// - Pins: the registers whose one bits set and clear pins 0-31, and the one
//   that reads their levels; NULL before the blocks are mapped.
// - MakeInput, MakeOutput: the direction of one pin.
// - CreateHardwarePulser: the family's own output-enable pulse generator
//   for these pins, or NULL when it has none for them (timed waits then
//   make the pulses).
// - HardwarePulserRefuses: whether that generator would refuse to start
//   for these pins and end the process (saying why on stderr); asked
//   before a matrix is made. By default it never does.
// - MicrosecondCounter: the free-running 1 MHz counter register, or NULL
//   when there is none (the monotonic clock then counts).
// - BusyWaitNanos: a calibrated spin for waits too short to sleep.
// - PrepareOutput: what the family sets up before the first output (the
//   busy-wait loop, the system's real-time tuning).
// - DefaultSlowdown: the GPIO slowdown its boards need by default.
// - StoresArePosted: whether stores reach the pins some time after they
//   are issued (the RP1 family, over PCIe); a load of the level register
//   then returns only once every earlier store has landed. Default false.
// - WaitsOnOwnClock: whether BusyWaitNanos times waits of any length on a
//   clock that needs no system call (the RP1 family's generic timer,
//   Platform::MonotonicNanos), sleeping inside them where it can: waits
//   then go to it whole. Default false.
//
// A platform (Platform) runs a family, real or emulated:
//
// - Family: the board family it runs.
// - MapBlock: the memory of one 4096-byte register block of the family at
//   an offset from the family's peripheral base, or NULL when it can't be
//   mapped (the RP1 family has one block: the window of /dev/gpiomem0,
//   rp1-registers.h). Loads and stores of it go through LoadRegister and
//   StoreRegister.
// - Sleep: a plain sleep of at least the time asked for, which may overrun
//   by SleepJitterMicroseconds. A jitter of 0 promises an exact sleep: the
//   waits then need no correction by busy-waiting on the counter.
// - BusyWaitUntil: returns when the microsecond counter
//   (GetMicrosecondCounter) is a duration past a start.
// - MonotonicNanos: the clock where the family has no counter register:
//   CLOCK_MONOTONIC by default, the generic timer on a Pi 5, virtual time
//   on the emulated board.
// - RefreshThreadMayUseRealtime: whether the refresh thread may ask for
//   real-time priority and a CPU of its own.
// - Observer: the observer of the register accesses to the blocks it
//   mapped (register-access.h), or NULL for plain accesses; installed when
//   a block is mapped.
// - DefaultSystemRoot: the directory under which /proc, /sys and /dev are
//   read and written ("" for the machine's own), unless a test set one.
// - DescribePanel: the panel the matrix options describe, told by each
//   matrix at start-up, before the pins are set up.
// - EndOfRefresh: called by the refresh thread after each refresh (the
//   frame output, the swap point and the read of the input pins).
// - GivingUpRoot, GaveUpRoot: around the drop of root to a user and group,
//   from the thread that drops it (the emulated board hands its private
//   root to that user, and writes no picture file while the user changes).
// MonotonicNanos and the last six have the bodies of a real board: the
// system's clock, no observer, the machine's own root, nothing to do.
//
// Two families: the Raspberry Pi 1-4 (pi/pi-family.cc) and the Raspberry
// Pi 5 with its RP1 (pi/pi5-family.cc). Two platforms: the
// Raspberry Pi (pi/pi-platform.cc) and the emulated board
// (emulator/emulator.cc). The emulated one is used when the environment
// variable RGB_MATRIX_EMULATOR is set or a test started an emulated board;
// the choice is fixed when the GPIO is initialised.
#ifndef RGBMATRIX_PLATFORM_H
#define RGBMATRIX_PLATFORM_H

#include <stdint.h>
#include <sys/types.h>

#include <string>
#include <vector>

#include "gpio-bits.h"

namespace rgb_matrix {
struct HardwareMapping;
class PinPulser;

namespace internal {
class RegisterObserver;

struct PinRegisters {
  volatile uint32_t *set;
  volatile uint32_t *clear;
  volatile uint32_t *level;
};

class BoardFamily {
 public:
  virtual ~BoardFamily() {}

  virtual bool MapBlocks() = 0;
  virtual PinRegisters Pins() = 0;
  virtual void MakeInput(int pin) = 0;
  virtual void MakeOutput(int pin) = 0;
  virtual PinPulser *CreateHardwarePulser(
      gpio_bits_t pins, const std::vector<int> &pulse_nanos) = 0;
  virtual bool HardwarePulserRefuses(gpio_bits_t /*pins*/) { return false; }
  virtual volatile uint32_t *MicrosecondCounter() = 0;
  virtual void BusyWaitNanos(long nanos) = 0;
  virtual void PrepareOutput() = 0;
  virtual int DefaultSlowdown() = 0;
  virtual bool StoresArePosted() { return false; }
  virtual bool WaitsOnOwnClock() { return false; }
};

class Platform {
 public:
  virtual ~Platform() {}

  virtual BoardFamily &Family() = 0;
  virtual uint32_t *MapBlock(off_t block_offset) = 0;
  virtual void Sleep(long nanos) = 0;
  virtual int SleepJitterMicroseconds() = 0;
  virtual void BusyWaitUntil(uint32_t start_us, uint32_t duration_us) = 0;
  virtual bool RefreshThreadMayUseRealtime() = 0;
  virtual uint64_t MonotonicNanos();
  virtual RegisterObserver *Observer() { return nullptr; }
  virtual std::string DefaultSystemRoot() { return ""; }
  // columns = panel columns x chain length; rows = rows of one panel.
  virtual void DescribePanel(const HardwareMapping &, int /*rows*/,
                             int /*columns*/, int /*parallel*/,
                             int /*row_address_type*/) {}
  virtual void EndOfRefresh() {}
  virtual void GivingUpRoot(uid_t /*uid*/, gid_t /*gid*/) {}
  virtual void GaveUpRoot() {}
};

// The platform in use. Until ChoosePlatform, the one it would choose now.
Platform &ThePlatform();

// Fixes the platform for the rest of the process (the GPIO's Init).
void ChoosePlatform();

}  // namespace internal
}  // namespace rgb_matrix

#endif  // RGBMATRIX_PLATFORM_H
