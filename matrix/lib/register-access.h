// Every load and store of a peripheral register goes through these two
// functions. On a real board they are plain volatile accesses; on the
// emulated board the emulator observes each access (one predictable branch).
#ifndef RGBMATRIX_REGISTER_ACCESS_H
#define RGBMATRIX_REGISTER_ACCESS_H

#include <stdint.h>

namespace rgb_matrix {
namespace internal {

// Set once, before the first register block is mapped, when the blocks are
// the emulated board's memory. Never changes afterwards.
extern bool g_emulated_registers;

// Implemented by the emulated board (emulator/).
void EmulatedRegisterStored(volatile uint32_t *reg, uint32_t value);
void EmulatedRegisterLoading(volatile uint32_t *reg);

inline void StoreRegister(volatile uint32_t *reg, uint32_t value) {
  *reg = value;
  if (__builtin_expect(g_emulated_registers, false))
    EmulatedRegisterStored(reg, value);
}

inline uint32_t LoadRegister(volatile uint32_t *reg) {
  if (__builtin_expect(g_emulated_registers, false))
    EmulatedRegisterLoading(reg);
  return *reg;
}

}  // namespace internal
}  // namespace rgb_matrix

#endif  // RGBMATRIX_REGISTER_ACCESS_H
