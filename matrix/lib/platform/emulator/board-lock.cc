#include "emulator/board-lock.h"

#include <linux/membarrier.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "thread-sanitizer.h"

namespace rgb_matrix {
namespace internal {
namespace emulator {

namespace {
#if defined(RGBMATRIX_THREAD_SANITIZER)
constexpr bool kSanitizingThreads = true;
#else
constexpr bool kSanitizingThreads = false;
#endif

long Membarrier(int command) { return syscall(__NR_membarrier, command, 0, 0); }

struct alignas(64) Flag {  // A cache line of its own.
  std::atomic<bool> inside{false};
  Flag *next = nullptr;
};

struct FreeFlags {
  std::mutex mutex;
  Flag *free = nullptr;  // The flags of threads that have ended.
  size_t made = 0;
};
FreeFlags &Flags() {
  static FreeFlags *const flags = new FreeFlags;  // Lives past exit.
  return *flags;
}

// Hands this thread's flag back as the thread ends. A flag asked for after
// that (an exit handler of the main thread) is the thread's for good.
thread_local bool thread_ended = false;  // Trivial: readable after the end.
struct ThreadFlag {
  Flag *flag = nullptr;
  ~ThreadFlag() {
    thread_ended = true;
    BoardLock::ForgetSlot();
    if (flag == nullptr) return;
    FreeFlags &flags = Flags();
    std::lock_guard<std::mutex> l(flags.mutex);
    flag->next = flags.free;
    flags.free = flag;
  }
};
thread_local ThreadFlag thread_flag;
}  // namespace

std::atomic<bool> *BoardLock::NewSlot() {
  FreeFlags &flags = Flags();
  Flag *flag;
  {
    std::lock_guard<std::mutex> l(flags.mutex);
    flag = flags.free;
    if (flag) {
      flags.free = flag->next;
    } else {
      flag = new Flag;
      ++flags.made;
    }
  }
  if (!thread_ended) thread_flag.flag = flag;
  return &flag->inside;
}

size_t BoardLock::FlagsMade() {
  FreeFlags &flags = Flags();
  std::lock_guard<std::mutex> l(flags.mutex);
  return flags.made;
}

BoardLock::BoardLock() {
  const long commands = Membarrier(MEMBARRIER_CMD_QUERY);
  biased_ = !kSanitizingThreads && commands > 0 &&
            (commands & MEMBARRIER_CMD_PRIVATE_EXPEDITED) &&
            Membarrier(MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED) == 0;
}

// Dekker's handshake with the barrier on this side only: after the owner is
// cleared and every thread has passed a full barrier, the old owner is
// either seen inside (and waited for) or sees that it no longer owns.
void BoardLock::TakeOver(std::atomic<bool> *mine) {
  std::lock_guard<std::mutex> l(take_over_);
  std::atomic<bool> *const previous =
      owner_.exchange(nullptr, std::memory_order_relaxed);
  Membarrier(MEMBARRIER_CMD_PRIVATE_EXPEDITED);
  if (previous) {
    while (previous->load(std::memory_order_acquire)) Relax();
  }
  mine->store(true, std::memory_order_relaxed);
  owner_.store(mine, std::memory_order_release);
}

}  // namespace emulator
}  // namespace internal
}  // namespace rgb_matrix
