#include "pi5-family.h"

#include <stddef.h>

#include "realtime-tuning.h"
#include "register-access.h"
#include "rp1-registers.h"
#include "timers.h"

namespace rgb_matrix {
namespace internal {

namespace {
volatile uint32_t *s_window = NULL;  // The RP1 window once mapped.

// The pin follows SYS_RIO; its other CTRL bits are kept.
void SelectSysRio(int pin) {
  volatile uint32_t *ctrl = s_window + rp1::Ctrl(pin);
  StoreRegister(ctrl, (LoadRegister(ctrl) & ~rp1::kFuncselMask) |
                          rp1::kFuncselSysRio);
}

void ChangePad(int pin, uint32_t set, uint32_t clear) {
  volatile uint32_t *pad = s_window + rp1::Pad(pin);
  StoreRegister(pad, (LoadRegister(pad) & ~clear) | set);
}

class PiFive : public BoardFamily {
 public:
  bool MapBlocks() override {
    if (s_window == NULL) s_window = MapRegisterBlock(kRp1GpioWindowOffset);
    return s_window != NULL;
  }

  // The output register's set and clear aliases take the same words as
  // GPSET0 and GPCLR0 on Pi 1-4: GPIO 0-27 are one bank, the same numbers.
  PinRegisters Pins() override {
    if (s_window == NULL) return {NULL, NULL, NULL};
    return {s_window + rp1::kRioOut + rp1::kSetAlias,
            s_window + rp1::kRioOut + rp1::kClrAlias, s_window + rp1::kRioIn};
  }

  // Output enable cleared first; then the SYS_RIO function, and a pad whose
  // input is enabled and output disabled.
  void MakeInput(int pin) override {
    if (pin >= rp1::kHeaderPins) return;  // Other banks' registers.
    StoreRegister(s_window + rp1::kRioOe + rp1::kClrAlias, 1u << pin);
    SelectSysRio(pin);
    ChangePad(pin, rp1::kPadInputEnable | rp1::kPadOutputDisable, 0);
  }

  // A driven output as the RP1's registers make one: the SYS_RIO
  // function, the pad's output enabled and its input enabled, then the
  // pin's output enable set.
  void MakeOutput(int pin) override {
    if (pin >= rp1::kHeaderPins) return;
    SelectSysRio(pin);
    ChangePad(pin, rp1::kPadInputEnable, rp1::kPadOutputDisable);
    StoreRegister(s_window + rp1::kRioOe + rp1::kSetAlias, 1u << pin);
  }

  // The RP1's PWM is outside the window (and unverified): no pulse
  // generator of its own, the pulses are timed by the CPU.
  PinPulser *CreateHardwarePulser(gpio_bits_t,
                                  const std::vector<int> &) override {
    return NULL;
  }

  // No system timer block: the generic timer (MonotonicNanos) counts.
  volatile uint32_t *MicrosecondCounter() override { return NULL; }

  // Spins on the generic timer, sleeping first where the sleep's overrun
  // still leaves time to spin.
  void BusyWaitNanos(long nanos) override {
    Platform &platform = ThePlatform();
    const uint64_t end = platform.MonotonicNanos() + nanos;
    const long slept = Timers::SleptPart(
        nanos, platform.SleepJitterMicroseconds() * 1000L, true);
    if (slept > 0) platform.Sleep(slept);
    while (platform.MonotonicNanos() < end) {
    }
  }

  void PrepareOutput() override { TuneSystemForRealtime(); }

  // Stores land at about 20 MHz whatever the CPU does: the Pi 3's one
  // repetition keeps the clock at about 10 MHz, well within what panels
  // take.
  int DefaultSlowdown() override { return 1; }

  bool StoresArePosted() override { return true; }
  bool WaitsOnOwnClock() override { return true; }
};
}  // namespace

BoardFamily &Pi5Family() {
  static BoardFamily *const family = new PiFive;  // Outlives exit.
  return *family;
}

}  // namespace internal
}  // namespace rgb_matrix
