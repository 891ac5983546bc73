// test-label: thread
// The platform layer's choices on the emulated board: waits cost virtual
// time, not real time, and the refresh thread asks for neither real-time
// priority nor a CPU of its own. Each case on a board of its own process.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/types.h>

#include <chrono>
#include <set>

#include "gpio.h"
#include "led-matrix-impl.h"
#include "platform.h"
#include "testing/emulated-matrix.h"
#include "testing/test-board.h"
#include "timers.h"

namespace rgb_matrix {
namespace {

using testing_support::OnOwnBoard;
using testing_support::TestBoard;

using internal::emulator::VirtualNanos;
using testing_support::InChild;
using testing_support::StartEmulatedMatrix;
using testing_support::WaitRefreshes;

double RealSecondsOf(const std::function<void()> &f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() -
                                       start)
      .count();
}

// Sleeps, busy-waits and the refresh limit's wait advance the board's clock
// by what they ask for (plus the register reads of the clock itself).
TEST(EmulatedPlatformTest, WaitsAdvanceVirtualTimeOnly) {
  OnOwnBoard("board=pi3", [](TestBoard &) {
    GPIO gpio;
    CHILD_EXPECT(gpio.Init(1));
    // The emulated platform: its sleeps are exact.
    CHILD_EXPECT(internal::ThePlatform().SleepJitterMicroseconds() == 0);
    const struct {
      long nanos;
    } cases[] = {{100}, {4000}, {52001}, {900000000}};
    for (const auto &c : cases) {
      const uint64_t before = VirtualNanos();
      const double real = RealSecondsOf([&]() { Timers::sleep_nanos(c.nanos); });
      const uint64_t passed = VirtualNanos() - before;
      CHILD_EXPECT(passed >= static_cast<uint64_t>(c.nanos));
      CHILD_EXPECT(passed <= static_cast<uint64_t>(c.nanos) + 2000);
      CHILD_EXPECT(real < 1.0);
    }
    const uint64_t before = VirtualNanos();
    const double real = RealSecondsOf([]() {
      internal::ThePlatform().BusyWaitUntil(GetMicrosecondCounter(), 3000000);
    });
    CHILD_EXPECT(VirtualNanos() - before >= 3000000000ULL);
    CHILD_EXPECT(real < 1.0);
    return true;
  });
}

// Every thread of the process: normal scheduling, free to run on any CPU
// the process may use.
bool NoThreadIsRealtimeOrPinned() {
  cpu_set_t process_cpus;
  CHILD_EXPECT(sched_getaffinity(0, sizeof(process_cpus), &process_cpus) == 0);
  DIR *tasks = opendir("/proc/self/task");
  CHILD_EXPECT(tasks != nullptr);
  int threads = 0;
  bool ok = true;
  while (struct dirent *e = readdir(tasks)) {
    if (e->d_name[0] == '.') continue;
    const pid_t tid = atoi(e->d_name);
    cpu_set_t cpus;
    ok = ok && sched_getscheduler(tid) == SCHED_OTHER;
    ok = ok && sched_getaffinity(tid, sizeof(cpus), &cpus) == 0 &&
         CPU_EQUAL(&cpus, &process_cpus);
    ++threads;
  }
  closedir(tasks);
  CHILD_EXPECT(threads >= 2);  // This one and the refresh thread.
  return ok;
}

TEST(EmulatedPlatformTest, RefreshThreadGetsNoRealtimeNorPinning) {
  OnOwnBoard("refresh=200", [](TestBoard &) {
    // Asked for before anything could set a priority on the host.
    CHILD_EXPECT(!internal::ThePlatform().RefreshThreadMayUseRealtime());
    RGBMatrix::Options o;
    o.rows = 16;
    o.pwm_bits = 1;
    RGBMatrix *matrix = StartEmulatedMatrix(o, RuntimeOptions());
    CHILD_EXPECT(matrix != nullptr);  // Started with priority 99 on CPU 3.
    CHILD_EXPECT(WaitRefreshes(2));
    const bool ok = NoThreadIsRealtimeOrPinned();
    delete matrix;
    return ok;
  });
}

}  // namespace
}  // namespace rgb_matrix
