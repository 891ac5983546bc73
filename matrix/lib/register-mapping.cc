// Mapping the peripheral register blocks: /dev/mem (or /dev/gpiomem) on a
// Raspberry Pi, the emulated board's memory in emulation.
#include "register-mapping.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/mman.h>
#include <unistd.h>

#include <mutex>

#include "emulator/emulator.h"
#include "fatal-assert.h"
#include "pi-board.h"
#include "system-files.h"

namespace rgb_matrix {
namespace internal {

volatile uint32_t *s_GPIO_registers = NULL;
volatile uint32_t *s_Timer1Mhz = NULL;
volatile uint32_t *s_PWM_registers = NULL;
volatile uint32_t *s_CLK_registers = NULL;

// A non-NULL gpio also makes a later mmap_all_bcm_registers_once return true at once, so these
// pointers stay in place.
void UsePlainMemoryRegisters(uint32_t *gpio, uint32_t *timer, uint32_t *pwm,
                             uint32_t *clock_manager) {
  // Start-up tuning writes under /proc and /sys: never into the host's.
  RGBM_ASSERT(!SystemRoot().empty());
  s_GPIO_registers = gpio;
  s_Timer1Mhz = timer ? timer + 1 : NULL;  // CLO at byte offset 4.
  s_PWM_registers = pwm;
  s_CLK_registers = clock_manager;
}

bool OnEmulatedBoard() { return emulator::Selected(); }

bool RefreshThreadMayUseRealtime() { return !emulator::Selected(); }

}  // namespace internal

using internal::s_CLK_registers;
using internal::s_GPIO_registers;
using internal::s_PWM_registers;
using internal::s_Timer1Mhz;

namespace {
constexpr off_t kGpioOffset = 0x200000;
constexpr off_t kTimerOffset = 0x3000;
constexpr off_t kPwmOffset = 0x20C000;
constexpr off_t kClockManagerOffset = 0x101000;
constexpr size_t kBlockSize = 4096;

off_t PeripheralBase(RaspberryPiModel model) {
  switch (model) {
    case PI_MODEL_1: return 0x20000000;
    case PI_MODEL_4: return 0xFE000000;
    default: return 0x3F000000;
  }
}

// Real-board mapping is allowed only on a board identified as a Raspberry Pi
// 1 to 4: elsewhere /dev/mem at a Pi address is some other machine's memory,
// and the Pi 5 family has its peripherals elsewhere. Says why once.
bool RealBoardMayBeMapped() {
  static bool allowed = false;
  static std::once_flag decided;
  std::call_once(decided, []() {
    const uint32_t revision = GetPiRevision();
    const uint32_t pi_type = (revision >> 4) & 0xFF;
    if (revision == 0) {
      fprintf(stderr,
              "This machine is not identified as a Raspberry Pi (neither "
              "/proc/cpuinfo nor the device tree gives a board revision), "
              "so no GPIO registers are mapped.\n"
              "To show the panel on the emulated board instead, set the "
              "environment variable RGB_MATRIX_EMULATOR (for example "
              "RGB_MATRIX_EMULATOR=1).\n");
    } else if (pi_type >= 0x17 && pi_type <= 0x1a) {
      fprintf(stderr,
              "This is a board of the Raspberry Pi 5 family (revision %x), "
              "whose peripherals are not at the addresses this library "
              "drives, so no GPIO registers are mapped.\n"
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
}  // namespace

uint32_t *mmap_bcm_register(off_t register_offset) {
  if (internal::emulator::Selected()) {
    return internal::emulator::MapBlock(register_offset);
  }
  if (!RealBoardMayBeMapped()) return NULL;

  const off_t base = PeripheralBase(GetPiModel());
  int fd = open(internal::SystemPath("/dev/mem").c_str(), O_RDWR | O_SYNC);
  if (fd < 0) {
    // Without root only the GPIO block is reachable, through /dev/gpiomem.
    if (register_offset != kGpioOffset) return NULL;
    fd = open(internal::SystemPath("/dev/gpiomem").c_str(), O_RDWR | O_SYNC);
    if (fd < 0) return NULL;
  }
  void *result = mmap(NULL, kBlockSize, PROT_READ | PROT_WRITE, MAP_SHARED,
                      fd, base + register_offset);
  close(fd);
  if (result == MAP_FAILED) {
    perror("mmap error: ");
    fprintf(stderr, "MMapping from base 0x%lx, offset 0x%lx\n",
            static_cast<long>(base), static_cast<long>(register_offset));
    return NULL;
  }
  return static_cast<uint32_t *>(result);
}

bool mmap_all_bcm_registers_once() {
  if (s_GPIO_registers) return true;
  s_GPIO_registers = mmap_bcm_register(kGpioOffset);
  if (!s_GPIO_registers) return false;
  uint32_t *timer = mmap_bcm_register(kTimerOffset);
  if (timer) s_Timer1Mhz = timer + 1;
  s_PWM_registers = mmap_bcm_register(kPwmOffset);
  s_CLK_registers = mmap_bcm_register(kClockManagerOffset);
  return true;
}

}  // namespace rgb_matrix
