// Output-enable pulse generation: the PWM peripheral or timed waits, and
// the start-up tuning of the system for real-time output.
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include "emulator/emulator.h"
#include "fatal-assert.h"
#include "gpio.h"
#include "register-access.h"
#include "system-files.h"

namespace rgb_matrix {

using internal::LoadRegister;
using internal::s_CLK_registers;
using internal::s_GPIO_registers;
using internal::s_PWM_registers;
using internal::s_Timer1Mhz;
using internal::StoreRegister;

namespace internal {

uint32_t BusyWaitIterations(RaspberryPiModel model, long nanos) {
  switch (model) {
    case PI_MODEL_1:
      if (nanos < 70) return 0;
      return static_cast<uint32_t>((nanos - 70) / 4);
    case PI_MODEL_2:
      if (nanos < 20) return 0;
      return static_cast<uint32_t>((nanos - 20) * 100 / 110);
    case PI_MODEL_4:
      if (nanos < 20) return 0;
      return static_cast<uint32_t>((nanos - 5) * 100 / 132);
    case PI_MODEL_3:
    default:
      if (nanos < 20) return 0;
      return static_cast<uint32_t>((nanos - 15) * 100 / 73);
  }
}

int JitterAllowanceMicroseconds(RaspberryPiModel model) {
  switch (model) {
    case PI_MODEL_1: return 12;
    case PI_MODEL_4: return 22;
    default: return 47;  // Pi 2 and 3.
  }
}

}  // namespace internal

namespace {

// PWM block, word offsets.
constexpr int kPwmCtl = 0x00 / 4;
constexpr int kPwmSta = 0x04 / 4;
constexpr int kPwmRng1 = 0x10 / 4;
constexpr int kPwmFif1 = 0x18 / 4;
constexpr uint32_t kPwmStopAndClearFifo = 0x70;  // CLRF1 | USEF1 | POLA1
constexpr uint32_t kPwmRunFromFifo = 0x31;       // USEF1 | POLA1 | PWEN1
constexpr uint32_t kPwmStaEmpt1 = 1u << 1;

// Clock manager block, word offsets; every store carries the password.
constexpr int kCmPwmCtl = 0xA0 / 4;
constexpr int kCmPwmDiv = 0xA4 / 4;
constexpr uint32_t kCmPassword = 0x5A000000;
constexpr uint32_t kCmKill = 1u << 5;
constexpr uint32_t kCmEnable = 1u << 4;
constexpr uint32_t kCmSourcePlld = 6;

constexpr uint32_t kPin18 = 1u << 18;
constexpr uint32_t kPin12 = 1u << 12;

// The emulated board's sleeps end exactly on time: nothing to allow for, so
// waits sleep (in virtual time) instead of polling emulated registers.
int JitterAllowanceMicroseconds() {
  if (internal::OnEmulatedBoard()) return 0;
  return internal::JitterAllowanceMicroseconds(GetPiModel());
}

// The real sleep of a board; the emulated board advances its clock instead.
void SleepOrAdvance(long nanos) {
  if (internal::OnEmulatedBoard()) {
    internal::emulator::AdvanceNanos(nanos);
    return;
  }
  struct timespec ts = {static_cast<time_t>(nanos / 1000000000),
                        static_cast<long>(nanos % 1000000000)};
  nanosleep(&ts, NULL);
}

template <RaspberryPiModel model>
void BusyWaitLoop(long nanos) {
  for (uint32_t i = internal::BusyWaitIterations(model, nanos); i != 0; --i) {
    asm volatile("");  // The loop must survive optimisation.
  }
}

void busy_wait_nanos_rpi_1(long nanos) {
  for (uint32_t i = internal::BusyWaitIterations(PI_MODEL_1, nanos); i != 0;
       --i) {
    asm volatile("nop");
  }
}
void busy_wait_nanos_rpi_2(long nanos) { BusyWaitLoop<PI_MODEL_2>(nanos); }
void busy_wait_nanos_rpi_3(long nanos) { BusyWaitLoop<PI_MODEL_3>(nanos); }
void busy_wait_nanos_rpi_4(long nanos) { BusyWaitLoop<PI_MODEL_4>(nanos); }

void (*busy_wait_impl)(long) = busy_wait_nanos_rpi_3;

// Opens without creating: a file that is not there is silently skipped.
void WriteTo(const char *filename, const char *str) {
  const int fd = open(internal::SystemPath(filename).c_str(), O_WRONLY);
  if (fd < 0) return;
  const ssize_t written = write(fd, str, strlen(str));
  (void)written;  // A setting that can't be written is skipped like a file.
  close(fd);
}

void DisableRealtimeThrottling() {
  if (GetNumCores() == 1) return;  // Pi 1: one core, keep the safety net.
  WriteTo("/proc/sys/kernel/sched_rt_runtime_us", "999000");
}

bool HasIsolCPUs() {
  char buffer[256] = {};
  const int fd =
      open(internal::SystemPath("/sys/devices/system/cpu/isolated").c_str(),
           O_RDONLY);
  if (fd >= 0) {
    const ssize_t r = read(fd, buffer, sizeof(buffer) - 1);
    buffer[r > 0 ? r : 0] = '\0';
    close(fd);
  }
  return strchr(buffer, '3') != NULL;
}

class HardwarePinPulser : public PinPulser {
 public:
  static bool CanHandle(gpio_bits_t gpio_mask) {
    const bool can_handle = gpio_mask == kPin18 || gpio_mask == kPin12;
    if (can_handle && (s_CLK_registers == NULL || s_PWM_registers == NULL)) {
      // Never fall back silently: the colours would look wrong.
      fprintf(stderr,
              "Need root. You are configured to use the hardware pulse "
              "generator for\n\tsmooth color rendering, however the necessary "
              "hardware\n\tregisters can't be accessed because you probably "
              "don't run\n\twith root permissions or privileges have been "
              "dropped.\n\tSo you either have to run as root (e.g. using "
              "sudo) or\n\tsupply the --led-no-hardware-pulse command-line "
              "flag.\n\n\tExiting; run as root or with "
              "--led-no-hardware-pulse\n\n");
      exit(1);
    }
    return can_handle;
  }

  HardwarePinPulser(gpio_bits_t pins, const std::vector<int> &pulse_nanos)
      : fifo_(NULL), start_time_(0), sleep_hint_us_(0), triggered_(false) {
    RGBM_ASSERT(s_CLK_registers && s_PWM_registers && s_Timer1Mhz);

    if (LinuxHasModuleLoaded("snd_bcm2835")) {
      fprintf(stderr,
              "\n%s=== snd_bcm2835: found that the Pi sound module is "
              "loaded. ===%s\nDon't use the built-in sound of the Pi together "
              "with this lib; it is known to be\nincompatible and cause "
              "trouble and hangs (you can still use external USB sound "
              "adapters).\n\nSee Troubleshooting section in README how to "
              "disable the sound module.\nYou can also run with "
              "--led-no-hardware-pulse to avoid the incompatibility,\nbut you "
              "will have more flicker.\nExiting; fix the above first or use "
              "--led-no-hardware-pulse\n\n",
              "\033[1;31m", "\033[0m");
      exit(1);
    }

    for (const int s : pulse_nanos) {
      sleep_hints_us_.push_back(s / 1000 - JitterAllowanceMicroseconds());
    }

    const int base = pulse_nanos[0];
    fifo_ = s_PWM_registers + kPwmFif1;
    if (pins == kPin18) {
      SetGPIOMode(s_GPIO_registers, 18, 2);  // Alternate function 5.
    } else {
      SetGPIOMode(s_GPIO_registers, 12, 4);  // Alternate function 0.
    }
    InitPWMDivider(base / 4);
    for (const int s : pulse_nanos) {
      pwm_range_.push_back(2 * s / base);
    }
  }

  void SendPulse(int c) override {
    const uint32_t r = pwm_range_[c];
    if (r < 16) {
      StoreRegister(s_PWM_registers + kPwmRng1, r);
      StoreRegister(fifo_, r);
    } else {
      // Long pulses as eight full periods keep the range register small.
      StoreRegister(s_PWM_registers + kPwmRng1, r / 8);
      for (int i = 0; i < 8; ++i) StoreRegister(fifo_, r / 8);
    }
    // Two idle periods keep the FIFO from running empty before the end.
    StoreRegister(fifo_, 0);
    StoreRegister(fifo_, 0);
    sleep_hint_us_ = sleep_hints_us_[c];
    start_time_ = LoadRegister(s_Timer1Mhz);
    triggered_ = true;
    StoreRegister(s_PWM_registers + kPwmCtl, kPwmRunFromFifo);
  }

  void WaitPulseFinished() override {
    if (!triggered_) return;
    if (sleep_hint_us_ > 0) {
      const uint32_t already_elapsed_usec =
          LoadRegister(s_Timer1Mhz) - start_time_;
      const int to_sleep_us =
          sleep_hint_us_ - static_cast<int>(already_elapsed_usec);
      if (to_sleep_us > 0) SleepOrAdvance(to_sleep_us * 1000L);
    }
    while ((LoadRegister(s_PWM_registers + kPwmSta) & kPwmStaEmpt1) == 0) {
    }
    StoreRegister(s_PWM_registers + kPwmCtl, kPwmStopAndClearFifo);
    triggered_ = false;
  }

 private:
  static void SetGPIOMode(volatile uint32_t *gpio_registers, unsigned gpio,
                          unsigned mode) {
    volatile uint32_t *fsel = gpio_registers + gpio / 10;
    const unsigned shift = (gpio % 10) * 3;
    StoreRegister(fsel, (LoadRegister(fsel) & ~(7u << shift)) | (mode << shift));
  }

  static void InitPWMDivider(uint32_t divider) {
    // clang-format off
    RGBM_ASSERT(divider < (1<<12));
    // clang-format on
    StoreRegister(s_PWM_registers + kPwmCtl, kPwmStopAndClearFifo);
    // The four clock-manager stores follow each other without a wait.
    StoreRegister(s_CLK_registers + kCmPwmCtl, kCmPassword | kCmKill);
    StoreRegister(s_CLK_registers + kCmPwmCtl, kCmPassword | kCmSourcePlld);
    StoreRegister(s_CLK_registers + kCmPwmDiv, kCmPassword | (divider << 12));
    StoreRegister(s_CLK_registers + kCmPwmCtl,
                  kCmPassword | kCmEnable | kCmSourcePlld);
  }

  std::vector<uint32_t> pwm_range_;
  std::vector<int> sleep_hints_us_;
  volatile uint32_t *fifo_;
  uint32_t start_time_;
  int sleep_hint_us_;
  bool triggered_;
};

class TimerBasedPinPulser : public PinPulser {
 public:
  TimerBasedPinPulser(GPIO *io, gpio_bits_t bits,
                      const std::vector<int> &nano_specs)
      : io_(io), bits_(bits), nano_specs_(nano_specs) {
    if (!s_Timer1Mhz) {
      fprintf(stderr,
              "FYI: not running as root which means we can't properly "
              "control timing unless this is a real-time kernel. Expect color "
              "degradation. Consider running as root with sudo.\n");
    }
  }

  void SendPulse(int time_spec_number) override {
    io_->ClearBits(bits_);  // Output enable is active low: lit from here.
    Timers::sleep_nanos(nano_specs_[time_spec_number]);
    io_->SetBits(bits_);
  }

 private:
  GPIO *const io_;
  const gpio_bits_t bits_;
  const std::vector<int> nano_specs_;
};

}  // namespace

void internal::BusyWaitMicrosecondsSince(uint32_t start_us,
                                         uint32_t duration_us) {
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

bool Timers::Init() {
  if (!mmap_all_bcm_registers_once()) return false;

  switch (GetPiModel()) {
    case PI_MODEL_1: busy_wait_impl = busy_wait_nanos_rpi_1; break;
    case PI_MODEL_2: busy_wait_impl = busy_wait_nanos_rpi_2; break;
    case PI_MODEL_3: busy_wait_impl = busy_wait_nanos_rpi_3; break;
    case PI_MODEL_4: busy_wait_impl = busy_wait_nanos_rpi_4; break;
  }

  DisableRealtimeThrottling();
  // The refresh thread runs on core 3; keep that core at full speed.
  WriteTo("/sys/devices/system/cpu/cpu3/cpufreq/scaling_governor",
          "performance");
  if (GetNumCores() > 1 && !HasIsolCPUs()) {
    fprintf(stderr,
            "Suggestion: to slightly improve display update, add\n\tisolcpus=3\n"
            "at the end of /boot/cmdline.txt and reboot (see README.md)\n");
  }
  return true;
}

void Timers::sleep_nanos(long nanos) {
  // Virtual time has no oversleep to correct: the wait is exact.
  if (internal::OnEmulatedBoard()) {
    internal::emulator::AdvanceNanos(nanos);
    return;
  }
  static const long kJitterAllowanceNanos = JitterAllowanceMicroseconds() * 1000;
  if (s_Timer1Mhz) {
    if (nanos > kJitterAllowanceNanos + 5000) {
      // Sleep a little less than asked, then make up the rest on the clock.
      const uint32_t before = LoadRegister(s_Timer1Mhz);
      SleepOrAdvance(nanos - kJitterAllowanceNanos);
      const uint32_t after = LoadRegister(s_Timer1Mhz);
      const uint32_t nanoseconds_passed = 1000 * (after - before);
      if (static_cast<long>(nanoseconds_passed) > nanos) return;
      busy_wait_impl(nanos - nanoseconds_passed);
    } else {
      busy_wait_impl(nanos);
    }
  } else {
    // Without the counter the oversleep can't be measured: allow for it.
    if (nanos > 17000) {
      SleepOrAdvance(nanos - 12000);
    } else {
      busy_wait_impl(nanos);
    }
  }
}

PinPulser *PinPulser::Create(GPIO *io, gpio_bits_t gpio_mask,
                             bool allow_hardware_pulsing,
                             const std::vector<int> &nano_wait_spec) {
  if (!Timers::Init()) return NULL;
  if (allow_hardware_pulsing && HardwarePinPulser::CanHandle(gpio_mask)) {
    return new HardwarePinPulser(gpio_mask, nano_wait_spec);
  }
  return new TimerBasedPinPulser(io, gpio_mask, nano_wait_spec);
}

}  // namespace rgb_matrix
