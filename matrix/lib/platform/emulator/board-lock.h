// The lock of the emulated board's state. Almost every register access comes
// from one thread at a time (set-up, then the refresh thread), so the lock
// is biased towards the thread that used it last: that thread enters with
// plain stores and loads, and a thread that wants the board takes it over
// with an asymmetric barrier (membarrier) instead of every access paying for
// an atomic read-modify-write. Where membarrier is missing, and under
// ThreadSanitizer (which can't see it), it is a plain spin lock.
#ifndef RGBMATRIX_EMULATOR_BOARD_LOCK_H
#define RGBMATRIX_EMULATOR_BOARD_LOCK_H

#include "emulator/emulator-layer.h"

#include <stddef.h>

#include <atomic>
#include <mutex>

namespace rgb_matrix {
namespace internal {
namespace emulator {

class BoardLock {
 public:
  BoardLock();

  // Enter() returns what Leave() needs.
  std::atomic<bool> *Enter() {
    if (biased_) {
      std::atomic<bool> *const mine = Slot();
      mine->store(true, std::memory_order_relaxed);
      // Paired with the barrier of a thread taking over (see TakeOver).
      std::atomic_signal_fence(std::memory_order_seq_cst);
      if (owner_.load(std::memory_order_relaxed) != mine) {
        mine->store(false, std::memory_order_release);
        TakeOver(mine);
      }
      return mine;
    }
    while (spin_.exchange(true, std::memory_order_acquire)) {
      while (spin_.load(std::memory_order_relaxed)) Relax();
    }
    return &spin_;
  }
  void Leave(std::atomic<bool> *inside) {
    inside->store(false, std::memory_order_release);
  }

  void lock() { held_ = Enter(); }
  void unlock() { Leave(held_); }

  // Whether the lock runs on the asymmetric barrier (else: the spin lock).
  bool biased() const { return biased_; }

 private:
  static void Relax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
  }
  // This thread's "inside the board" flag. When the thread ends the flag
  // goes back for the next new thread (it is never freed, so that a thread
  // taking over from one that has ended can still read it): the flags are
  // as many as threads that use the board at once.
  static std::atomic<bool> *Slot() {
    if (__builtin_expect(slot_ == nullptr, 0)) slot_ = NewSlot();
    return slot_;
  }
  static std::atomic<bool> *NewSlot();
  static inline thread_local std::atomic<bool> *slot_ = nullptr;  // No guard.

 public:
  // The flags made so far, for every BoardLock of the process.
  static size_t FlagsMade();
  // Called as a thread ends.
  static void ForgetSlot() { slot_ = nullptr; }

 private:
  void TakeOver(std::atomic<bool> *mine);

  bool biased_ = false;
  std::atomic<bool> *held_ = nullptr;  // lock()'s, for unlock().
  std::atomic<std::atomic<bool> *> owner_{nullptr};
  std::mutex take_over_;
  std::atomic<bool> spin_{false};
};

}  // namespace emulator
}  // namespace internal
}  // namespace rgb_matrix

#endif  // RGBMATRIX_EMULATOR_BOARD_LOCK_H
