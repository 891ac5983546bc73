#include "pi-family.h"

#include <stddef.h>

#include "busy-wait.h"
#include "hardware-pin-pulser.h"
#include "pi-board.h"
#include "realtime-tuning.h"
#include "register-access.h"
#include "register-mapping.h"

namespace rgb_matrix {
namespace internal {

namespace {
// GPIO block, word offsets of the pins 0-31.
constexpr int kGpsetWord = 0x1C / 4;
constexpr int kGpclrWord = 0x28 / 4;
constexpr int kGplevWord = 0x34 / 4;

// Replaces the three function-select bits of `pin` in one read-modify-write.
void SetPinFunction(int pin, uint32_t function_code) {
  volatile uint32_t *fsel = s_GPIO_registers + pin / 10;
  const int shift = (pin % 10) * 3;
  StoreRegister(fsel, (LoadRegister(fsel) & ~(7u << shift)) |
                          (function_code << shift));
}

class PiOneToFour : public BoardFamily {
 public:
  bool MapBlocks() override { return mmap_all_bcm_registers_once(); }

  PinRegisters Pins() override {
    if (s_GPIO_registers == NULL) return {NULL, NULL, NULL};
    return {s_GPIO_registers + kGpsetWord, s_GPIO_registers + kGpclrWord,
            s_GPIO_registers + kGplevWord};
  }

  void MakeInput(int pin) override { SetPinFunction(pin, 0); }

  // Two steps: back to input, then output.
  void MakeOutput(int pin) override {
    SetPinFunction(pin, 0);
    SetPinFunction(pin, 1);
  }

  // The PWM peripheral, on GPIO 18 or 12.
  PinPulser *CreateHardwarePulser(gpio_bits_t pins,
                                  const std::vector<int> &pulse_nanos) override {
    if (!HardwarePinPulser::CanHandle(pins)) return NULL;
    return new HardwarePinPulser(pins, pulse_nanos);
  }

  // The Pi's sound module holds the PWM block.
  bool HardwarePulserRefuses(gpio_bits_t pins) override {
    return HardwarePinPulser::IsPwmPin(pins) &&
           HardwarePinPulser::SoundModuleInTheWay();
  }

  volatile uint32_t *MicrosecondCounter() override { return s_Timer1Mhz; }

  void BusyWaitNanos(long nanos) override { internal::BusyWaitNanos(nanos); }

  void PrepareOutput() override {
    SelectBusyWaitLoop(GetPiModel());
    TuneSystemForRealtime();
  }

  // The Pi 4 needs one more repetition of each write to keep the panel's
  // edges clean.
  int DefaultSlowdown() override { return GetPiModel() == PI_MODEL_4 ? 2 : 1; }
};
}  // namespace

BoardFamily &PiFamily() {
  static BoardFamily *const family = new PiOneToFour;  // Outlives exit.
  return *family;
}

}  // namespace internal
}  // namespace rgb_matrix
