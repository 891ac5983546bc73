// Every load and store of a peripheral register goes through these two
// functions. On a real board they are plain volatile accesses; on the
// emulated board its observer sees each access (one predictable branch).
#ifndef RGBMATRIX_REGISTER_ACCESS_H
#define RGBMATRIX_REGISTER_ACCESS_H

#include <stdint.h>
#include <sys/types.h>

namespace rgb_matrix {
namespace internal {

// Sees every register access while installed: the emulated board, or a
// test's record of the accesses. Each hook runs on the accessing thread.
class RegisterObserver {
 public:
  virtual ~RegisterObserver() {}
  virtual void Stored(volatile uint32_t *reg, uint32_t value) = 0;
  // `times` stores of the same value in a row (the GPIO slowdown).
  virtual void StoredRepeatedly(volatile uint32_t *reg, uint32_t value,
                                int times) = 0;
  // Before the load reads.
  virtual void Loading(volatile uint32_t *reg) = 0;
};

// The observer, or NULL for the plain accesses of a real board. Installed
// where the register blocks are mapped (the platform's, register-mapping.cc)
// or at set-up time by a test's record, never while other threads access
// registers.
extern RegisterObserver *g_register_observer;

// One register block of the family, mapped by the platform in use
// (Platform::MapBlock), whose observer sees the accesses from here on; NULL
// when it can't be mapped.
uint32_t *MapRegisterBlock(off_t block_offset);

// Out of line, behind the branch: the observer's hooks.
void ObservedStore(volatile uint32_t *reg, uint32_t value);
void ObservedLoad(volatile uint32_t *reg);

// Whether accesses are observed (the emulated board, or a record). A hot
// output loop tests this once and, when false, stores with
// StoreRegisterUnobserved: the plain volatile stores of a real board.
inline bool RegistersObserved() {
  return __builtin_expect(g_register_observer != nullptr, false);
}

inline void StoreRegister(volatile uint32_t *reg, uint32_t value) {
  *reg = value;
  if (RegistersObserved()) ObservedStore(reg, value);
}

// The GPIO slowdown: `value` stored 1 + repeats times in a row. One test of
// the flag for all of them; observed, each store is seen on its own.
void ObservedRepeatedStore(volatile uint32_t *reg, uint32_t value,
                           int repeats);
inline void StoreRegisterRepeated(volatile uint32_t *reg, uint32_t value,
                                  int repeats) {
  if (RegistersObserved()) {
    ObservedRepeatedStore(reg, value, repeats);
    return;
  }
  // Straight-line stores entered at the count (the slowdown, 0 to 5, is
  // fixed per process, so the jump is predicted); a loop for the rest.
  switch (repeats) {
    default:
      for (int i = 5; i < repeats; ++i) *reg = value;
      [[fallthrough]];
    case 5: *reg = value; [[fallthrough]];
    case 4: *reg = value; [[fallthrough]];
    case 3: *reg = value; [[fallthrough]];
    case 2: *reg = value; [[fallthrough]];
    case 1: *reg = value; [[fallthrough]];
    case 0: *reg = value;
  }
}

// `value` stored 1 + kRepeats times in a row, unrolled; only where
// RegistersObserved() was found false.
template <int kRepeats>
inline void StoreRegisterUnobserved(volatile uint32_t *reg, uint32_t value) {
#pragma GCC unroll 8
  for (int i = 0; i <= kRepeats; ++i) *reg = value;
}

inline uint32_t LoadRegister(volatile uint32_t *reg) {
  if (RegistersObserved()) ObservedLoad(reg);
  return *reg;
}

}  // namespace internal
}  // namespace rgb_matrix

#endif  // RGBMATRIX_REGISTER_ACCESS_H
