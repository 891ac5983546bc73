// Mapping the peripheral register blocks of the Pi 1-4 family (GPIO, system
// timer, PWM, clock manager) into the process.
#ifndef RGBMATRIX_REGISTER_MAPPING_H
#define RGBMATRIX_REGISTER_MAPPING_H

#include <stdint.h>
#include <sys/types.h>

namespace rgb_matrix {

namespace internal {
// The blocks, as offsets from the peripheral base.
constexpr off_t kGpioBlockOffset = 0x200000;
constexpr off_t kTimerBlockOffset = 0x3000;
constexpr off_t kPwmBlockOffset = 0x20C000;
constexpr off_t kClockManagerBlockOffset = 0x101000;
}  // namespace internal

// Maps one 4096-byte register block at peripheral base + offset; NULL on
// failure.
uint32_t *mmap_bcm_register(off_t register_offset);
// Maps all four blocks once; false only when the GPIO block can't be mapped.
bool mmap_all_bcm_registers_once();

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
}  // namespace internal

}  // namespace rgb_matrix

#endif  // RGBMATRIX_REGISTER_MAPPING_H
