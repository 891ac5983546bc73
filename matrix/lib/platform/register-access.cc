// The observed path behind LoadRegister and StoreRegister: the emulated
// board's hooks.
#include "register-access.h"

namespace rgb_matrix {
namespace internal {

void ObservedStore(volatile uint32_t *reg, uint32_t value) {
  EmulatedRegisterStored(reg, value);
}

void ObservedRepeatedStore(volatile uint32_t *reg, uint32_t value,
                           int repeats) {
  for (int i = 0; i <= repeats; ++i) *reg = value;
  EmulatedRegisterStoredRepeatedly(reg, value, repeats + 1);
}

void ObservedLoad(volatile uint32_t *reg) { EmulatedRegisterLoading(reg); }

}  // namespace internal
}  // namespace rgb_matrix
