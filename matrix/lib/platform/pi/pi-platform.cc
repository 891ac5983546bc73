// The Raspberry Pi: its peripherals through /dev/mem (or /dev/gpiomem),
// sleeps of the kernel, waits by spinning on the system timer.
#include "pi-platform.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include <mutex>

#include "busy-wait.h"
#include "pi-board.h"
#include "pi-family.h"
#include "pi5-family.h"
#include "pi5-platform.h"
#include "register-mapping.h"
#include "rp1-registers.h"
#include "system-files.h"
#include "timers.h"

namespace rgb_matrix {
namespace internal {

namespace {
constexpr size_t kBlockSize = 4096;

off_t PeripheralBase(RaspberryPiModel model) {
  switch (model) {
    case PI_MODEL_1: return 0x20000000;
    case PI_MODEL_4: return 0xFE000000;
    default: return 0x3F000000;
  }
}

// Real-board mapping is allowed only on a board identified as a Raspberry Pi
// 1 to 5: elsewhere /dev/mem at a Pi address is some other machine's memory.
// A Pi 5 (BCM2712) maps only its RP1 window (MapBlock); a Pi 5-family
// revision type without a BCM2712 is not a board this library knows. Says
// why once.
bool RealBoardMayBeMapped() {
  static bool allowed = false;
  static std::once_flag decided;
  std::call_once(decided, []() {
    const uint32_t revision = GetPiRevision();
    const uint32_t pi_type = (revision >> 4) & 0xFF;
    if (GetPiModel() == PI_MODEL_5) {
      allowed = true;
    } else if (revision == 0) {
      fprintf(stderr,
              "This machine is not identified as a Raspberry Pi (neither "
              "/proc/cpuinfo nor the device tree gives a board revision), "
              "so no GPIO registers are mapped.\n"
              "To show the panel on the emulated board instead, set the "
              "environment variable RGB_MATRIX_EMULATOR (for example "
              "RGB_MATRIX_EMULATOR=1).\n");
    } else if (pi_type >= 0x17 && pi_type <= 0x1a) {
      fprintf(stderr,
              "The revision %x names a board type of the Raspberry Pi 5 "
              "family but not its BCM2712 processor: this is not a board "
              "this library knows, so no GPIO registers are mapped.\n"
              "To show the panel on the emulated board instead, set the "
              "environment variable RGB_MATRIX_EMULATOR (for example "
              "RGB_MATRIX_EMULATOR=1).\n",
              revision);
    } else {
      allowed = true;
    }
  });
  return allowed;
}

bool IsRp1Board() {
  static const bool rp1 = GetPiModel() == PI_MODEL_5;
  return rp1;
}

class RaspberryPi : public Platform {
 public:
  BoardFamily &Family() override {
    return IsRp1Board() ? Pi5Family() : PiFamily();
  }

  uint32_t *MapBlock(off_t block_offset) override {
    if (!RealBoardMayBeMapped()) return NULL;
    // No Pi 1-4 address is ever mapped on a Pi 5.
    if (IsRp1Board()) {
      return block_offset == kRp1GpioWindowOffset ? MapRp1GpioWindow() : NULL;
    }

    const off_t base = PeripheralBase(GetPiModel());
    const std::string dev_mem = SystemPath("/dev/mem");
    int fd = open(dev_mem.c_str(), O_RDWR | O_SYNC);
    if (fd < 0) {
      const int mem_errno = errno;
      // Without root only the GPIO block is reachable, through /dev/gpiomem.
      if (block_offset != kGpioBlockOffset) return NULL;
      fd = open(SystemPath("/dev/gpiomem").c_str(), O_RDWR | O_SYNC);
      if (fd < 0) {
        // Here, on a Raspberry Pi, the registers are out of reach: say why.
        if (geteuid() != 0) {
          fprintf(stderr,
                  "Must run as root to be able to access /dev/mem\n"
                  "Prepend 'sudo' to the command\n");
        } else {
          fprintf(stderr, "%s: %s\n", dev_mem.c_str(), strerror(mem_errno));
        }
        return NULL;
      }
    }
    void *result = mmap(NULL, kBlockSize, PROT_READ | PROT_WRITE, MAP_SHARED,
                        fd, base + block_offset);
    close(fd);
    if (result == MAP_FAILED) {
      perror("mmap error: ");
      fprintf(stderr, "MMapping from base 0x%lx, offset 0x%lx\n",
              static_cast<long>(base), static_cast<long>(block_offset));
      return NULL;
    }
    return static_cast<uint32_t *>(result);
  }

  void Sleep(long nanos) override {
    struct timespec ts = {static_cast<time_t>(nanos / 1000000000),
                          static_cast<long>(nanos % 1000000000)};
    nanosleep(&ts, NULL);
  }

  int SleepJitterMicroseconds() override {
    return JitterAllowanceMicroseconds(GetPiModel());
  }

  void BusyWaitUntil(uint32_t start_us, uint32_t duration_us) override {
    while (GetMicrosecondCounter() - start_us < duration_us) {
    }
  }

  bool RefreshThreadMayUseRealtime() override { return true; }

  // The Pi 5's generic timer needs no system call.
  uint64_t MonotonicNanos() override {
    return IsRp1Board() ? GenericTimerNanos() : Platform::MonotonicNanos();
  }
};
}  // namespace

Platform &RaspberryPiPlatform() {
  static Platform *const platform = new RaspberryPi;  // Outlives exit.
  return *platform;
}

}  // namespace internal
}  // namespace rgb_matrix
