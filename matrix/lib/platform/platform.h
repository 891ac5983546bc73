// The platform: everything the library asks of the board it runs on.
//
// The core of the library (pins, timers, pulse generators, the refresh
// thread, the matrix) is the same on every board; it reaches the board only
// through this interface and through the register accesses of
// register-access.h. A platform provides:
//
// - MapBlock: the memory of one 4096-byte peripheral register block at an
//   offset from the peripheral base (the four offsets below), or NULL when
//   it can't be mapped. Loads and stores of it go through LoadRegister and
//   StoreRegister.
// - Sleep: a plain sleep of at least the time asked for, which may overrun
//   by SleepJitterMicroseconds. A jitter of 0 promises an exact sleep: the
//   waits then need no correction by busy-waiting on the system timer.
// - BusyWaitUntil: returns when the microsecond counter
//   (GetMicrosecondCounter) is a duration past a start.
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
// The last four have the bodies of a real board: no observer, the machine's
// own root, nothing to do.
//
// Two platforms: the Raspberry Pi (pi/pi-platform.cc) and the emulated
// board (emulator/emulator.cc). The emulated one is used when the
// environment variable RGB_MATRIX_EMULATOR is set or a test started an
// emulated board; the choice is fixed when the GPIO is initialised.
#ifndef RGBMATRIX_PLATFORM_H
#define RGBMATRIX_PLATFORM_H

#include <stdint.h>
#include <sys/types.h>

#include <string>

namespace rgb_matrix {
struct HardwareMapping;

namespace internal {
class RegisterObserver;

// Peripheral blocks, as offsets from the peripheral base.
constexpr off_t kGpioBlockOffset = 0x200000;
constexpr off_t kTimerBlockOffset = 0x3000;
constexpr off_t kPwmBlockOffset = 0x20C000;
constexpr off_t kClockManagerBlockOffset = 0x101000;

class Platform {
 public:
  virtual ~Platform() {}

  virtual uint32_t *MapBlock(off_t block_offset) = 0;
  virtual void Sleep(long nanos) = 0;
  virtual int SleepJitterMicroseconds() = 0;
  virtual void BusyWaitUntil(uint32_t start_us, uint32_t duration_us) = 0;
  virtual bool RefreshThreadMayUseRealtime() = 0;
  virtual RegisterObserver *Observer() { return nullptr; }
  virtual std::string DefaultSystemRoot() { return ""; }
  // columns = panel columns x chain length; rows = rows of one panel.
  virtual void DescribePanel(const HardwareMapping &, int /*rows*/,
                             int /*columns*/, int /*parallel*/,
                             int /*row_address_type*/) {}
  virtual void EndOfRefresh() {}
};

// The platform in use. Until ChoosePlatform, the one it would choose now.
Platform &ThePlatform();

// Fixes the platform for the rest of the process (the GPIO's Init).
void ChoosePlatform();

}  // namespace internal
}  // namespace rgb_matrix

#endif  // RGBMATRIX_PLATFORM_H
