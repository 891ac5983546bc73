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

// Implemented by the emulated board.
void EmulatedRegisterStored(volatile uint32_t *reg, uint32_t value);
void EmulatedRegisterLoading(volatile uint32_t *reg);

// Tests and benchmarks of the register-level code on plain memory watch the
// accesses through one of these; while it is installed every access goes to
// it instead of the emulated board.
class RegisterWatcher {
 public:
  virtual ~RegisterWatcher() {}
  virtual void Stored(volatile uint32_t *reg, uint32_t value) = 0;
  virtual void Loading(volatile uint32_t * /*reg*/) {}
};
// NULL removes the watcher. Sets g_emulated_registers while one is there
// (or the emulated board runs). Set-up time only: not while other threads
// access registers.
void SetRegisterWatcher(RegisterWatcher *watcher);

// Out of line, behind the branch: the watcher, else the emulated board.
void ObservedStore(volatile uint32_t *reg, uint32_t value);
void ObservedLoad(volatile uint32_t *reg);

inline void StoreRegister(volatile uint32_t *reg, uint32_t value) {
  *reg = value;
  if (__builtin_expect(g_emulated_registers, false)) ObservedStore(reg, value);
}

// The GPIO slowdown: `value` stored 1 + repeats times in a row. One test of
// the flag for all of them; watched, each store is seen on its own.
void ObservedRepeatedStore(volatile uint32_t *reg, uint32_t value,
                           int repeats);
inline void StoreRegisterRepeated(volatile uint32_t *reg, uint32_t value,
                                  int repeats) {
  if (__builtin_expect(g_emulated_registers, false)) {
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

// Whether accesses are observed (the emulated board, or a watcher). A hot
// output loop tests this once and, when false, stores with
// StoreRegisterUnobserved: the plain volatile stores of a real board.
inline bool RegistersObserved() {
  return __builtin_expect(g_emulated_registers, false);
}

// `value` stored 1 + kRepeats times in a row, unrolled; only where
// RegistersObserved() was found false.
template <int kRepeats>
inline void StoreRegisterUnobserved(volatile uint32_t *reg, uint32_t value) {
#pragma GCC unroll 8
  for (int i = 0; i <= kRepeats; ++i) *reg = value;
}

inline uint32_t LoadRegister(volatile uint32_t *reg) {
  if (__builtin_expect(g_emulated_registers, false)) ObservedLoad(reg);
  return *reg;
}

}  // namespace internal
}  // namespace rgb_matrix

#endif  // RGBMATRIX_REGISTER_ACCESS_H
