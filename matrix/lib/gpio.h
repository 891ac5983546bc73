// Access to the Raspberry Pi's GPIO registers and board detection.
#ifndef RGBMATRIX_GPIO_H
#define RGBMATRIX_GPIO_H

#include <stddef.h>
#include <stdint.h>
#include <sys/types.h>

#include <vector>

#include "gpio-bits.h"
#include "register-access.h"

namespace rgb_matrix {

enum RaspberryPiModel {
  PI_MODEL_1 = 0,
  PI_MODEL_2 = 1,
  PI_MODEL_3 = 2,
  PI_MODEL_4 = 3,
};

// The board family; determined once per process.
RaspberryPiModel GetPiModel();
// The revision code that model determination found; 0 when none was found
// (the board is then not known to be a Raspberry Pi).
uint32_t GetPiRevision();

// Maps one 4096-byte register block at peripheral base + offset; NULL on
// failure.
uint32_t *mmap_bcm_register(off_t register_offset);
// Maps all four blocks once; false only when the GPIO block can't be mapped.
bool mmap_all_bcm_registers_once();

bool LinuxHasModuleLoaded(const char *name);
int GetNumCores();
// Microseconds from an arbitrary start; compare by unsigned difference.
uint32_t GetMicrosecondCounter();

// One read() of at most size bytes (text: size - 1 and a NUL); the byte
// count or -1.
int ReadBinaryFileToBuffer(uint8_t *buffer, size_t size, const char *filename);
int ReadTextFileToBuffer(char *buffer, size_t size, const char *filename);

uint32_t ReadRevisionFromProcCpuinfo();
uint32_t ReadRevisionFromDeviceTree();

class GPIO {
 public:
  GPIO();

  // Maps the registers (once per process); false if the GPIO block can't be.
  bool Init(int slowdown);

  // Returns the pins this call made outputs.
  gpio_bits_t InitOutputs(gpio_bits_t outputs,
                          bool adafruit_pwm_transition_hack_needed = false);
  // Returns the pins this call made inputs.
  gpio_bits_t RequestInputs(gpio_bits_t inputs);

  static bool IsPi4();

  // One store, then one more per slowdown step; nothing for no bits.
  inline void SetBits(gpio_bits_t value) {
    if (!value) return;
    internal::StoreRegisterRepeated(gpio_set_bits_low_, value, slowdown_);
  }

  inline void ClearBits(gpio_bits_t value) {
    if (!value) return;
    internal::StoreRegisterRepeated(gpio_clr_bits_low_, value, slowdown_);
  }

  // Pins in mask become their bit in value; others are untouched.
  inline void WriteMaskedBits(gpio_bits_t value, gpio_bits_t mask) {
    ClearBits(~value & mask);
    SetBits(value & mask);
  }

  // Inputs may be granted while the refresh thread reads them.
  inline gpio_bits_t Read() const {
    return ReadRegisters() & __atomic_load_n(&input_bits_, __ATOMIC_RELAXED);
  }

  // A copy for one hot output loop, with only the register pointers and the
  // slowdown (set up once, never changed): as a local object they stay in
  // registers across the stores instead of being reloaded after each.
  GPIO OutputCopy() const {
    GPIO copy;
    copy.slowdown_ = slowdown_;
    copy.gpio_set_bits_low_ = gpio_set_bits_low_;
    copy.gpio_clr_bits_low_ = gpio_clr_bits_low_;
    copy.gpio_read_bits_low_ = gpio_read_bits_low_;
    return copy;
  }

 private:
  inline gpio_bits_t ReadRegisters() const {
    return internal::LoadRegister(gpio_read_bits_low_);
  }
  inline void WriteSetBits(gpio_bits_t value) {
    internal::StoreRegister(gpio_set_bits_low_, value);
  }
  inline void WriteClrBits(gpio_bits_t value) {
    internal::StoreRegister(gpio_clr_bits_low_, value);
  }

  gpio_bits_t output_bits_;
  gpio_bits_t input_bits_;
  gpio_bits_t reserved_bits_;
  int slowdown_;

  volatile uint32_t *gpio_set_bits_low_;
  volatile uint32_t *gpio_clr_bits_low_;
  volatile uint32_t *gpio_read_bits_low_;
};

namespace internal {
// The mapped register blocks, NULL until mapped (or when mapping failed).
// The system timer pointer is its free-running 1 MHz counter (CLO).
extern volatile uint32_t *s_GPIO_registers;
extern volatile uint32_t *s_Timer1Mhz;
extern volatile uint32_t *s_PWM_registers;
extern volatile uint32_t *s_CLK_registers;

// Tests and benchmarks: plain memory of 1024 words per block stands in for
// the register blocks (any may be NULL), as if mapped; nothing is opened.
void UsePlainMemoryRegisters(uint32_t *gpio, uint32_t *timer, uint32_t *pwm,
                             uint32_t *clock_manager);

// The emulated board replaces sleeping and busy-waiting by virtual time.
bool OnEmulatedBoard();

// Busy-waits until the microsecond counter is duration_us past start_us
// (virtual time on the emulated board).
void BusyWaitMicrosecondsSince(uint32_t start_us, uint32_t duration_us);

// Iterations of the calibrated busy-wait loop of `model` for `nanos`
// nanoseconds; 0 below the loop's threshold.
uint32_t BusyWaitIterations(RaspberryPiModel model, long nanos);
// Microseconds a sleep may overrun on `model`.
int JitterAllowanceMicroseconds(RaspberryPiModel model);

// Whether the refresh thread may ask for real-time priority and a CPU of its
// own: on a real board yes; the emulated board paces itself and shares the
// machine with other programs.
bool RefreshThreadMayUseRealtime();
}  // namespace internal

// Waiting for the pulse generators and the start-up tuning of the system.
class Timers {
 public:
  // Maps the registers, picks the busy-wait loop of the board and tunes the
  // system for real-time output; false if the GPIO block can't be mapped.
  static bool Init();
  // Waits nanos nanoseconds: sleeps what can be slept, busy-waits the rest.
  static void sleep_nanos(long nanos);
};

// Output-enable pulse generator.
class PinPulser {
 public:
  // One pulse length in nanoseconds per bit plane. May end the process (see
  // the messages asking for root or --led-no-hardware-pulse).
  static PinPulser *Create(GPIO *io, gpio_bits_t gpio_mask,
                           bool allow_hardware_pulsing,
                           const std::vector<int> &nano_wait_spec);

  virtual ~PinPulser() {}
  // Starts (or performs) the pulse of table entry time_spec_number.
  virtual void SendPulse(int time_spec_number) = 0;
  // Returns when the pulse started last is over.
  virtual void WaitPulseFinished() {}
};

}  // namespace rgb_matrix

#endif  // RGBMATRIX_GPIO_H
