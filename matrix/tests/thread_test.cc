// test-label: thread
// The threading layer: start once, join, timed condition waits, and the
// warning when real-time priority is refused (in a child without root).
#include "thread.h"

#include <gtest/gtest.h>

#include "testing/fresh-process-death-test.h"
#include <pwd.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>

namespace rgb_matrix {
namespace {

using testing_support::UseFreshProcessDeathTests;

class CountingThread : public Thread {
 public:
  void Run() override { ++runs; }
  std::atomic<int> runs{0};
};

TEST(ThreadTest, RunsOnceAndJoins) {
  CountingThread t;
  t.Start();
  t.WaitStopped();
  EXPECT_EQ(t.runs.load(), 1);
  t.WaitStopped();  // Already stopped: nothing to join.
}

TEST(ThreadDeathTest, StartingTwiceIsFatal) {
  UseFreshProcessDeathTests();
  EXPECT_DEATH(
      {
        CountingThread t;
        t.Start();
        t.Start();
      },
      "!started_");
}

// Runs in the child: drops root, may not raise its priority, starts a
// thread with real-time priority asked for.
[[noreturn]] void StartWithoutRealtimePermission() {
  const struct passwd *nobody = getpwnam("nobody");
  if (geteuid() == 0 && (nobody == nullptr || setgid(nobody->pw_gid) != 0 ||
                         setuid(nobody->pw_uid) != 0)) {
    fprintf(stderr, "could not drop root\n");
    exit(2);
  }
  struct rlimit no_rt;
  no_rt.rlim_cur = no_rt.rlim_max = 0;
  setrlimit(RLIMIT_RTPRIO, &no_rt);
  CountingThread t;
  t.Start(99, 0);
  t.WaitStopped();
  exit(t.runs.load() == 1 ? 0 : 1);
}

// Without permission for real-time priority the warning names the
// priority and the binary, and the thread still runs.
TEST(ThreadDeathTest, RefusedRealtimePriorityWarnsAndRunsAnyway) {
  UseFreshProcessDeathTests();
  EXPECT_EXIT(StartWithoutRealtimePermission(), ::testing::ExitedWithCode(0),
              "Can't set realtime thread priority=99: .*\\.\n\tYou are "
              "probably not running as root \\?\n(.|\n)*sudo setcap "
              "'cap_sys_nice=eip' ");
}

class MutexTest : public ::testing::Test {
 protected:
  MutexTest() { pthread_cond_init(&cond_, nullptr); }
  ~MutexTest() override { pthread_cond_destroy(&cond_); }
  Mutex mutex_;
  pthread_cond_t cond_;
};

TEST_F(MutexTest, TimedWaitEndsFalseWithoutSignal) {
  const struct {
    long timeout_ms;
  } cases[] = {{0}, {30}, {120}, {1900}};  // Whole seconds and a carry too.
  for (const auto &c : cases) {
    MutexLock l(&mutex_);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(mutex_.WaitOn(&cond_, c.timeout_ms));
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(c.timeout_ms));
    EXPECT_LT(waited, std::chrono::milliseconds(c.timeout_ms + 5000));
  }
}

// A signalled wait returns true, with or without a time limit.
TEST_F(MutexTest, SignalEndsTheWaitTrue) {
  for (const long timeout_ms : {-1L, 10000L}) {
    std::atomic<bool> waiting{false};
    class Signaller : public Thread {
     public:
      Signaller(Mutex *m, pthread_cond_t *c, std::atomic<bool> *w)
          : m_(m), c_(c), w_(w) {}
      void Run() override {
        while (!w_->load()) usleep(100);
        MutexLock l(m_);  // The waiter is inside WaitOn once this is free.
        pthread_cond_signal(c_);
      }
      Mutex *m_;
      pthread_cond_t *c_;
      std::atomic<bool> *w_;
    } signaller(&mutex_, &cond_, &waiting);
    MutexLock l(&mutex_);
    signaller.Start();
    waiting = true;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(mutex_.WaitOn(&cond_, timeout_ms));
    EXPECT_LT(std::chrono::steady_clock::now() - start,
              std::chrono::seconds(9));
  }
}

}  // namespace
}  // namespace rgb_matrix
