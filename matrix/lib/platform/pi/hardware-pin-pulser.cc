/*
 * Drives the PWM peripheral to emit pulses whose lengths come from a table given at construction.
 * The constructor sets the pin function, derives the clock divider from the first length and turns
 * each length into a range count and a sleep hint. SendPulse takes an index into that table, fills
 * the FIFO and starts the output; WaitPulseFinished sleeps through part of a long pulse, polls for
 * an empty FIFO and stops the block. Call it after each SendPulse and before the next, since both
 * use the same FIFO and control register.
 */
#include "hardware-pin-pulser.h"

#include <stdio.h>
#include <stdlib.h>

#include "fatal-assert.h"
#include "file-readers.h"
#include "platform.h"
#include "register-access.h"
#include "register-mapping.h"

namespace rgb_matrix {

using internal::LoadRegister;
using internal::s_CLK_registers;
using internal::s_GPIO_registers;
using internal::s_PWM_registers;
using internal::s_Timer1Mhz;
using internal::StoreRegister;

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
}  // namespace

bool HardwarePinPulser::IsPwmPin(gpio_bits_t gpio_mask) {
  // Equality rather than a bit test: a mask holding both pins, or one of them plus another, is
  // refused.
  return gpio_mask == kPin18 || gpio_mask == kPin12;
}

bool HardwarePinPulser::CanHandle(gpio_bits_t gpio_mask) {
  const bool can_handle = IsPwmPin(gpio_mask);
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

bool HardwarePinPulser::SoundModuleInTheWay() {
  if (!LinuxHasModuleLoaded("snd_bcm2835")) return false;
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
  return true;
}

HardwarePinPulser::HardwarePinPulser(gpio_bits_t pins,
                                     const std::vector<int> &pulse_nanos)
    : fifo_(NULL), start_time_(0), sleep_hint_us_(0), triggered_(false) {
  RGBM_ASSERT(s_CLK_registers && s_PWM_registers && s_Timer1Mhz);

  // Comes before the first register store, so nothing is changed when the sound module is loaded.
  if (SoundModuleInTheWay()) exit(1);

  const int jitter_us = internal::ThePlatform().SleepJitterMicroseconds();
  for (const int s : pulse_nanos) {
    // With a jitter of 47 us, a 100000 ns pulse gets a hint of 53 us; a hint of zero or less means
    // polling only.
    sleep_hints_us_.push_back(s / 1000 - jitter_us);
  }

  // The first length is the time base for the others, so the vector must not be empty.
  const int base = pulse_nanos[0];
  fifo_ = s_PWM_registers + kPwmFif1;
  if (pins == kPin18) {
    SetGPIOMode(s_GPIO_registers, 18, 2);  // Alternate function 5.
  } else {
    SetGPIOMode(s_GPIO_registers, 12, 4);  // Alternate function 0.
  }
  InitPWMDivider(base / 4);
  for (const int s : pulse_nanos) {
    // Counts in half base lengths: with a base of 130 ns, 130 gives 2, 520 gives 8 and 1040 gives
    // 16.
    pwm_range_.push_back(2 * s / base);
  }
}

void HardwarePinPulser::SendPulse(int c) {
  const uint32_t r = pwm_range_[c];
  if (r < 16) {
    StoreRegister(s_PWM_registers + kPwmRng1, r);
    // A data word equal to the range keeps the output active for the whole period.
    StoreRegister(fifo_, r);
  } else {
    // Long pulses as eight full periods keep the range register small.
    StoreRegister(s_PWM_registers + kPwmRng1, r / 8);
    // A range of 40 becomes eight words of 5; a remainder of the division by 8 would be dropped.
    for (int i = 0; i < 8; ++i) StoreRegister(fifo_, r / 8);
  }
  // Two idle periods keep the FIFO from running empty before the end.
  StoreRegister(fifo_, 0);
  StoreRegister(fifo_, 0);
  sleep_hint_us_ = sleep_hints_us_[c];
  // Read before the output starts, so the elapsed time errs on the long side and the later sleep
  // on the short side.
  start_time_ = LoadRegister(s_Timer1Mhz);
  triggered_ = true;
  StoreRegister(s_PWM_registers + kPwmCtl, kPwmRunFromFifo);
}

void HardwarePinPulser::WaitPulseFinished() {
  // Returns at once before the first pulse and on a repeated call.
  if (!triggered_) return;
  if (sleep_hint_us_ > 0) {
    // Unsigned subtraction stays right when the counter wraps: from 0xFFFFFFF0 to 0x10 is 32 us.
    const uint32_t already_elapsed_usec =
        LoadRegister(s_Timer1Mhz) - start_time_;
    const int to_sleep_us =
        sleep_hint_us_ - static_cast<int>(already_elapsed_usec);
    // Sleeps only for what is left: a hint of 53 us with 20 us already gone gives 33 us.
    if (to_sleep_us > 0) internal::ThePlatform().Sleep(to_sleep_us * 1000L);
  }
  while ((LoadRegister(s_PWM_registers + kPwmSta) & kPwmStaEmpt1) == 0) {
  }
  StoreRegister(s_PWM_registers + kPwmCtl, kPwmStopAndClearFifo);
  triggered_ = false;
}

void HardwarePinPulser::SetGPIOMode(volatile uint32_t *gpio_registers,
                                    unsigned gpio, unsigned mode) {
  // Ten pins share a register at three bits each, so pin 18 is word 1, shift 24; the other nine
  // pins keep their mode.
  volatile uint32_t *fsel = gpio_registers + gpio / 10;
  const unsigned shift = (gpio % 10) * 3;
  StoreRegister(fsel, (LoadRegister(fsel) & ~(7u << shift)) | (mode << shift));
}

// The divider goes in from bit 12 and must stay below 4096, which limits the base pulse to less
// than 16384 ns.
void HardwarePinPulser::InitPWMDivider(uint32_t divider) {
  // clang-format off
  RGBM_ASSERT(divider < (1<<12));
  // clang-format on
  StoreRegister(s_PWM_registers + kPwmCtl, kPwmStopAndClearFifo);
  // The four clock-manager stores follow each other without a wait.
  StoreRegister(s_CLK_registers + kCmPwmCtl, kCmPassword | kCmKill);
  StoreRegister(s_CLK_registers + kCmPwmCtl, kCmPassword | kCmSourcePlld);
  StoreRegister(s_CLK_registers + kCmPwmDiv, kCmPassword | (divider << 12));
  // The store replaces the whole register, so the source is repeated; enable comes last, once
  // source and divider are in place.
  StoreRegister(s_CLK_registers + kCmPwmCtl,
                kCmPassword | kCmEnable | kCmSourcePlld);
}

}  // namespace rgb_matrix
