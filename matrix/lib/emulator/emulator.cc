// Placeholder until the emulated board lands: never selected.
#include "emulator/emulator.h"

#include "register-access.h"

namespace rgb_matrix {
namespace internal {
bool g_emulated_registers = false;
void EmulatedRegisterStored(volatile uint32_t *, uint32_t) {}
void EmulatedRegisterLoading(volatile uint32_t *) {}
namespace emulator {
bool Selected() { return false; }
std::string DefaultSystemRoot() { return ""; }
uint32_t *MapBlock(off_t) { return nullptr; }
void AdvanceNanos(long) {}
}  // namespace emulator
}  // namespace internal
}  // namespace rgb_matrix
