// The watched and emulated paths behind LoadRegister and StoreRegister.
#include "register-access.h"

#include <stddef.h>

namespace rgb_matrix {
namespace internal {

namespace {
RegisterWatcher *register_watcher = NULL;
bool emulated_before_watcher = false;
}  // namespace

void SetRegisterWatcher(RegisterWatcher *watcher) {
  // Only the step from no watcher to one saves the flag; saving again when one watcher replaces
  // another would record the true set below, and removal would then leave it on.
  if (watcher && !register_watcher) {
    emulated_before_watcher = g_emulated_registers;
  }
  register_watcher = watcher;
  g_emulated_registers = watcher ? true : emulated_before_watcher;
}

void ObservedStore(volatile uint32_t *reg, uint32_t value) {
  if (register_watcher) {
    register_watcher->Stored(reg, value);
  } else {
    EmulatedRegisterStored(reg, value);
  }
}

// Does the writes itself, unlike ObservedStore, because StoreRegisterRepeated returns straight
// after this call; repeats = 2 gives three writes, each reported once *reg holds the value.
void ObservedRepeatedStore(volatile uint32_t *reg, uint32_t value,
                           int repeats) {
  if (register_watcher) {
    for (int i = 0; i <= repeats; ++i) {
      *reg = value;
      register_watcher->Stored(reg, value);
    }
    return;
  }
  for (int i = 0; i <= repeats; ++i) {
    *reg = value;
    EmulatedRegisterStored(reg, value);
  }
}

// Runs before LoadRegister reads *reg, so an observer can still change what that read returns.
void ObservedLoad(volatile uint32_t *reg) {
  if (register_watcher) {
    register_watcher->Loading(reg);
  } else {
    EmulatedRegisterLoading(reg);
  }
}

}  // namespace internal
}  // namespace rgb_matrix
