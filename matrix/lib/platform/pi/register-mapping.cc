// The mapped peripheral register blocks of the Pi 1-4 family, mapped
// through the platform.
#include "register-mapping.h"

#include <stddef.h>

#include "fatal-assert.h"
#include "register-access.h"
#include "system-files.h"

namespace rgb_matrix {
namespace internal {

volatile uint32_t *s_GPIO_registers = NULL;
volatile uint32_t *s_Timer1Mhz = NULL;
volatile uint32_t *s_PWM_registers = NULL;
volatile uint32_t *s_CLK_registers = NULL;

void UsePlainMemoryRegisters(uint32_t *gpio, uint32_t *timer, uint32_t *pwm,
                             uint32_t *clock_manager) {
  // Start-up tuning writes under /proc and /sys: never into the host's.
  RGBM_ASSERT(!SystemRoot().empty());
  s_GPIO_registers = gpio;
  s_Timer1Mhz = timer ? timer + 1 : NULL;  // CLO at byte offset 4.
  s_PWM_registers = pwm;
  s_CLK_registers = clock_manager;
}

}  // namespace internal

using internal::kClockManagerBlockOffset;
using internal::kGpioBlockOffset;
using internal::kPwmBlockOffset;
using internal::kTimerBlockOffset;
using internal::s_CLK_registers;
using internal::s_GPIO_registers;
using internal::s_PWM_registers;
using internal::s_Timer1Mhz;

uint32_t *mmap_bcm_register(off_t register_offset) {
  return internal::MapRegisterBlock(register_offset);
}

bool mmap_all_bcm_registers_once() {
  if (s_GPIO_registers) return true;
  s_GPIO_registers = mmap_bcm_register(kGpioBlockOffset);
  if (!s_GPIO_registers) return false;
  uint32_t *timer = mmap_bcm_register(kTimerBlockOffset);
  if (timer) s_Timer1Mhz = timer + 1;
  s_PWM_registers = mmap_bcm_register(kPwmBlockOffset);
  s_CLK_registers = mmap_bcm_register(kClockManagerBlockOffset);
  return true;
}

}  // namespace rgb_matrix
