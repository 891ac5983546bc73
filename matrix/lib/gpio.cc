// GPIO register access: mapping the peripheral blocks, pin configuration,
// the microsecond counter.
#include "gpio.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include <mutex>

#include "emulator/emulator.h"
#include "fatal-assert.h"
#include "register-access.h"
#include "system-files.h"

namespace rgb_matrix {
namespace internal {

// A non-NULL s_GPIO_registers marks the registers as set up. The other three pointers can stay
// NULL even then, so their users have to check them.
volatile uint32_t *s_GPIO_registers = NULL;
volatile uint32_t *s_Timer1Mhz = NULL;
volatile uint32_t *s_PWM_registers = NULL;
volatile uint32_t *s_CLK_registers = NULL;

// Puts caller-owned memory in place of the peripheral blocks. With a non-NULL gpio, a later
// mmap_all_bcm_registers_once() returns at once and keeps these pointers. Without a timer,
// GetMicrosecondCounter() falls back to the system clock.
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

namespace {
RegisterWatcher *register_watcher = NULL;
// The value of g_emulated_registers from before the first watcher, put back when the watcher is
// removed.
bool emulated_before_watcher = false;
}  // namespace

void SetRegisterWatcher(RegisterWatcher *watcher) {
  // Saves the flag only when no watcher is set yet. If B replaces A, the flag is already true
  // because of A, and saving it again would leave it true after the removal of B.
  if (watcher && !register_watcher) {
    emulated_before_watcher = g_emulated_registers;
  }
  register_watcher = watcher;
  g_emulated_registers = watcher ? true : emulated_before_watcher;
}

// Only reports the store and does not write the register, unlike ObservedRepeatedStore(). A
// watcher takes the place of the emulator here: one of the two is told, not both.
void ObservedStore(volatile uint32_t *reg, uint32_t value) {
  if (register_watcher) {
    register_watcher->Stored(reg, value);
  } else {
    EmulatedRegisterStored(reg, value);
  }
}

void ObservedRepeatedStore(volatile uint32_t *reg, uint32_t value,
                           int repeats) {
  if (register_watcher) {
    // Repeats count the stores after the first: 0 gives one store, 3 gives four. Each is reported
    // separately, right after it is made.
    for (int i = 0; i <= repeats; ++i) {
      *reg = value;
      register_watcher->Stored(reg, value);
    }
    return;
  }
  for (int i = 0; i <= repeats; ++i) {
    *reg = value;
    EmulatedRegisterStored(reg, value);
  }
}

// Reports the load without reading the register itself.
void ObservedLoad(volatile uint32_t *reg) {
  if (register_watcher) {
    register_watcher->Loading(reg);
  } else {
    EmulatedRegisterLoading(reg);
  }
}

}  // namespace internal

using internal::LoadRegister;
using internal::s_CLK_registers;
using internal::s_GPIO_registers;
using internal::s_PWM_registers;
using internal::s_Timer1Mhz;
using internal::StoreRegister;

namespace {
// Byte offsets from the peripheral base. They are multiples of the 4096-byte block, as mmap takes
// only page-aligned offsets.
constexpr off_t kGpioOffset = 0x200000;
constexpr off_t kTimerOffset = 0x3000;
constexpr off_t kPwmOffset = 0x20C000;
constexpr off_t kClockManagerOffset = 0x101000;
constexpr size_t kBlockSize = 4096;

// Byte offsets divided by 4, as they are added to uint32_t pointers: words 7, 10 and 13. These
// registers cover GPIO 0 to 31.
constexpr int kGpsetWord = 0x1C / 4;
constexpr int kGpclrWord = 0x28 / 4;
constexpr int kGplevWord = 0x34 / 4;

// The physical address differs by chip generation; the default is that of the Pi 2 and 3.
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
  // Threads that arrive together wait here until the decision is made; later calls just return the
  // stored answer.
  std::call_once(decided, []() {
    const uint32_t revision = GetPiRevision();
    // The board type is in bits 4 to 11: revision a03111 gives 0x11, which is outside the range
    // refused below. An old short revision such as 000e gives 0 and is accepted too.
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

// Returns the start of one mapped 4096-byte block, or NULL on failure. On a real board the mapping
// is left in place for the life of the process.
uint32_t *mmap_bcm_register(off_t register_offset) {
  if (internal::emulator::Selected()) {
    return internal::emulator::MapBlock(register_offset);
  }
  if (!RealBoardMayBeMapped()) return NULL;

  const off_t base = PeripheralBase(GetPiModel());
  // O_SYNC asks for an uncached mapping, so that stores reach the peripheral.
  int fd = open(internal::SystemPath("/dev/mem").c_str(), O_RDWR | O_SYNC);
  if (fd < 0) {
    // Without root only the GPIO block is reachable, through /dev/gpiomem.
    if (register_offset != kGpioOffset) return NULL;
    fd = open(internal::SystemPath("/dev/gpiomem").c_str(), O_RDWR | O_SYNC);
    if (fd < 0) return NULL;
  }
  void *result = mmap(NULL, kBlockSize, PROT_READ | PROT_WRITE, MAP_SHARED,
                      fd, base + register_offset);
  // The mapping stays valid after its descriptor is closed.
  close(fd);
  // mmap reports failure as MAP_FAILED, which is not NULL; it is converted so that callers have a
  // single value to test.
  if (result == MAP_FAILED) {
    perror("mmap error: ");
    fprintf(stderr, "MMapping from base 0x%lx, offset 0x%lx\n",
            static_cast<long>(base), static_cast<long>(register_offset));
    return NULL;
  }
  return static_cast<uint32_t *>(result);
}

// Only the GPIO block is required. If it cannot be mapped, the pointer stays NULL and the next
// call tries again; if another block fails, the result is still true.
bool mmap_all_bcm_registers_once() {
  if (s_GPIO_registers) return true;
  s_GPIO_registers = mmap_bcm_register(kGpioOffset);
  if (!s_GPIO_registers) return false;
  uint32_t *timer = mmap_bcm_register(kTimerOffset);
  // The check keeps a failed mapping NULL: NULL + 1 would pass for a usable counter in
  // GetMicrosecondCounter().
  if (timer) s_Timer1Mhz = timer + 1;
  s_PWM_registers = mmap_bcm_register(kPwmOffset);
  s_CLK_registers = mmap_bcm_register(kClockManagerOffset);
  return true;
}

// Looks for the name at the start of each line, where /proc/modules lists it. An unreadable file
// counts as not loaded.
bool LinuxHasModuleLoaded(const char *name) {
  FILE *f = fopen(internal::SystemPath("/proc/modules").c_str(), "r");
  if (!f) return false;
  const size_t len = strlen(name);
  char line[256];
  bool found = false;
  while (fgets(line, sizeof(line), f)) {
    if (strncmp(line, name, len) == 0) {
      found = true;
      break;
    }
  }
  fclose(f);
  return found;
}

// The count wraps after 2^32 microseconds, about 71 minutes, so compare times by unsigned
// difference: from 0xFFFFFFF0 to 0x10 is 32. The two sources have different starting points, so
// values taken before and after the timer is mapped are not comparable.
uint32_t GetMicrosecondCounter() {
  if (s_Timer1Mhz) return LoadRegister(s_Timer1Mhz);
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  const uint64_t micros =
      static_cast<uint64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
  return static_cast<uint32_t>(micros);
}

GPIO::GPIO()
    : output_bits_(0),
      input_bits_(0),
      reserved_bits_(0),
      slowdown_(1),
      gpio_set_bits_low_(NULL),
      gpio_clr_bits_low_(NULL),
      gpio_read_bits_low_(NULL) {}

// Has to succeed before InitOutputs() or RequestInputs(), which otherwise claim nothing. The
// register pointers are shared by the whole process, while the pin masks belong to each GPIO
// object.
bool GPIO::Init(int slowdown) {
  slowdown_ = slowdown;
  if (!mmap_all_bcm_registers_once()) return false;
  gpio_set_bits_low_ = s_GPIO_registers + kGpsetWord;
  gpio_clr_bits_low_ = s_GPIO_registers + kGpclrWord;
  gpio_read_bits_low_ = s_GPIO_registers + kGplevWord;
  return true;
}

namespace {
// Replaces the three function-select bits of `pin` in one read-modify-write.
void SetPinFunction(int pin, uint32_t function_code) {
  // Ten pins share a register, with three bits each: GPIO 18 is register 1, shift 24. The mask
  // keeps the functions of the other nine.
  volatile uint32_t *fsel = s_GPIO_registers + pin / 10;
  const int shift = (pin % 10) * 3;
  StoreRegister(fsel, (LoadRegister(fsel) & ~(7u << shift)) |
                          (function_code << shift));
}
}  // namespace

// Returns only the pins newly claimed by this call, which may be fewer than requested, or 0 before
// Init().
gpio_bits_t GPIO::InitOutputs(gpio_bits_t outputs,
                              bool adafruit_pwm_transition_hack_needed) {
  if (s_GPIO_registers == NULL) {
    fprintf(stderr, "Attempt to init outputs but not yet Init()-ialized.\n");
    return 0;
  }

  // The two Adafruit rows differ only in taking output enable from GPIO 4
  // or GPIO 18: the pin the mapping does not use stays an input.
  if (adafruit_pwm_transition_hack_needed) {
    SetPinFunction(4, 0);
    SetPinFunction(18, 0);
    // A reserved GPIO 4 is filtered out below and also refused to a later RequestInputs().
    reserved_bits_ = (outputs & (1u << 4)) ? 0 : (1u << 4);
  }

  // Pins already in use keep their function: a request for 0x30 with 0x10 already an output leaves
  // 0x20.
  outputs &= ~(output_bits_ | input_bits_ | reserved_bits_);

  // Checked after the filter, so the warning appears only if this call claims GPIO 4. The pin is
  // set up regardless.
  if ((outputs & (1u << 4)) && LinuxHasModuleLoaded("w1_gpio")) {
    fprintf(stderr,
            "This Raspberry Pi has the one-wire protocol enabled.\n"
            "This will mess with the display if GPIO pins overlap.\n"
            "Disable 1-wire in raspi-config (Interface Options).\n\n");
  }

  for (int pin = 0; pin < 32; ++pin) {
    if (!(outputs & (1u << pin))) continue;
    SetPinFunction(pin, 0);  // Two steps: back to input, then output.
    SetPinFunction(pin, 1);
  }
  output_bits_ |= outputs;
  return outputs;
}

gpio_bits_t GPIO::RequestInputs(gpio_bits_t inputs) {
  if (s_GPIO_registers == NULL) {
    fprintf(stderr, "Attempt to init inputs but not yet Init()-ialized.\n");
    return 0;
  }
  // A pin that is already an output is dropped here, so asking for it as an input cannot switch it
  // off.
  inputs &= ~(output_bits_ | input_bits_ | reserved_bits_);
  for (int pin = 0; pin < 32; ++pin) {
    if (inputs & (1u << pin)) SetPinFunction(pin, 0);
  }
  // The mask is published after the pins are inputs. A thread that loads it atomically sees the
  // old or the new mask, but relaxed order promises nothing about other memory.
  __atomic_store_n(&input_bits_, input_bits_ | inputs, __ATOMIC_RELAXED);
  return inputs;
}

}  // namespace rgb_matrix
