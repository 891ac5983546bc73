// Mapping the blocks, and the observed path behind LoadRegister and
// StoreRegister.
#include "register-access.h"

#include "platform.h"

namespace rgb_matrix {
namespace internal {

RegisterObserver *g_register_observer = nullptr;

uint32_t *MapRegisterBlock(off_t block_offset) {
  Platform &platform = ThePlatform();
  uint32_t *const block = platform.MapBlock(block_offset);
  // A platform without an observer leaves the pointer alone, so a test's record installed earlier
  // stays.
  if (block && platform.Observer()) g_register_observer = platform.Observer();
  return block;
}

// Only reports: StoreRegister has already written the value and found the observer non-null.
void ObservedStore(volatile uint32_t *reg, uint32_t value) {
  g_register_observer->Stored(reg, value);
}

void ObservedRepeatedStore(volatile uint32_t *reg, uint32_t value,
                           int repeats) {
  // With repeats 2 this stores three times, then makes one hook call with times 3.
  for (int i = 0; i <= repeats; ++i) *reg = value;
  g_register_observer->StoredRepeatedly(reg, value, repeats + 1);
}

// Called before LoadRegister reads, so a value the hook puts in *reg is the one returned.
void ObservedLoad(volatile uint32_t *reg) { g_register_observer->Loading(reg); }

}  // namespace internal
}  // namespace rgb_matrix
