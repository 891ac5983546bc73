// The emulated board's lock under contention: never two holders at once,
// never a lost store, also while the holder changes thousands of times.
// test-label: thread
#include "emulator/board-lock.h"

#include <gtest/gtest.h>
#include <linux/membarrier.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "thread-sanitizer.h"

namespace rgb_matrix {
namespace internal {
namespace emulator {
namespace {

// What the lock guards, touched only in ways that lose updates or show a
// second holder when the exclusion fails: a load, some work, then a store.
struct Guarded {
  std::atomic<int> holders{0};
  std::atomic<int> overlaps{0};
  std::atomic<long> count{0};
};

void UseBoard(BoardLock *lock, Guarded *g) {
  std::atomic<bool> *inside = lock->Enter();
  if (g->holders.fetch_add(1, std::memory_order_relaxed) != 0) {
    g->overlaps.fetch_add(1, std::memory_order_relaxed);
  }
  const long seen = g->count.load(std::memory_order_relaxed);
  // A while inside, so that a second holder would meet this one.
  for (int i = 0; i < 64; ++i) {
    if (g->count.load(std::memory_order_relaxed) != seen) break;
  }
  g->count.store(seen + 1, std::memory_order_relaxed);
  g->holders.fetch_sub(1, std::memory_order_relaxed);
  lock->Leave(inside);
}

bool KernelHasExpeditedMembarrier() {
  const long commands = syscall(__NR_membarrier, MEMBARRIER_CMD_QUERY, 0, 0);
  return commands > 0 && (commands & MEMBARRIER_CMD_PRIVATE_EXPEDITED);
}

bool SanitizingThreads() {
#if defined(RGBMATRIX_THREAD_SANITIZER)
  return true;
#else
  return false;
#endif
}

// Where the kernel offers the barrier, natively, the fast path is the one
// under test; under ThreadSanitizer, and where the barrier is missing (qemu
// user mode), the spin lock stands in and the same checks run on it.
TEST(BoardLock, RunsOnTheBarrierWhereTheKernelHasIt) {
  BoardLock lock;
  EXPECT_EQ(lock.biased(), KernelHasExpeditedMembarrier() && !SanitizingThreads());
  if (!lock.biased()) GTEST_SKIP() << "the spin lock stands in here";
}

// A missing barrier shows only now and then: the cases run three times over,
// fewer rounds under ThreadSanitizer, whose atomics are slow.
TEST(BoardLock, OneHolderAndNoLostStoreUnderContention) {
  struct Case {
    int threads;
    int rounds;     // Entries per thread.
    int hold_runs;  // Entries in a row before a thread yields the board.
  };
  const Case kCases[] = {
      {2, 50000, 1},  // The holder changes on nearly every entry.
      {4, 25000, 1},
      {3, 20000, 64},        // Each keeps it a while, as the refresh does.
      {2, 200000, 200000},   // Both enter in a tight loop.
  };
  const int scale = SanitizingThreads() ? 10 : 1;
  for (int repeat = 0; repeat < 3; ++repeat) {
    for (const Case &c : kCases) {
      SCOPED_TRACE(std::to_string(c.threads) + " threads, runs of " +
                   std::to_string(c.hold_runs));
      const int rounds = c.rounds / scale;
      BoardLock lock;
      Guarded g;
      std::atomic<int> ready{0};
      std::vector<std::thread> threads;
      for (int t = 0; t < c.threads; ++t) {
        threads.emplace_back([&] {
          ready.fetch_add(1);
          while (ready.load() < c.threads) std::this_thread::yield();
          for (int i = 0; i < rounds; ++i) {
            UseBoard(&lock, &g);
            if (i % c.hold_runs == 0) std::this_thread::yield();
          }
        });
      }
      for (std::thread &t : threads) t.join();
      EXPECT_EQ(g.overlaps.load(), 0);
      EXPECT_EQ(g.count.load(), static_cast<long>(c.threads) * rounds);
    }
  }
}

// A thread that has ended leaves the board to the next one; its flag stays
// readable, so taking over from it neither waits for ever nor crashes.
TEST(BoardLock, TakesOverFromAThreadThatHasEnded) {
  BoardLock lock;
  Guarded g;
  for (int t = 0; t < 50; ++t) {
    std::thread([&] { UseBoard(&lock, &g); }).join();
    UseBoard(&lock, &g);
  }
  EXPECT_EQ(g.count.load(), 100);
  EXPECT_EQ(g.overlaps.load(), 0);
}

// lock()/unlock() for std::lock_guard, as the board's own code uses it.
// Each thread's flag goes back when the thread ends: threads that come and
// go, one after another, need no more flags than the few in use at once.
TEST(BoardLock, FlagsOfEndedThreadsAreUsedAgain) {
  BoardLock lock;
  if (!lock.biased()) GTEST_SKIP() << "the spin lock has no per-thread flags";
  Guarded g;
  UseBoard(&lock, &g);  // This thread's flag.
  const size_t before = BoardLock::FlagsMade();
  for (int i = 0; i < 200; ++i) {
    std::thread t([&] { UseBoard(&lock, &g); });
    t.join();
  }
  EXPECT_LE(BoardLock::FlagsMade() - before, 1u);
  EXPECT_EQ(g.count.load(), 201);
  UseBoard(&lock, &g);  // Taken back from the last thread's (reused) flag.
  EXPECT_EQ(g.count.load(), 202);
}

TEST(BoardLock, GuardsAScopeAsAStandardLock) {
  BoardLock lock;
  long count = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 3; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 10000; ++i) {
        std::lock_guard<BoardLock> l(lock);
        ++count;
      }
    });
  }
  for (std::thread &t : threads) t.join();
  EXPECT_EQ(count, 30000);
}

}  // namespace
}  // namespace emulator
}  // namespace internal
}  // namespace rgb_matrix
