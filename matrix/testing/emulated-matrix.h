// Helpers of the end-to-end tests on the emulated board: every case runs in
// a forked child with a board of its own (one board per process).
#ifndef RGBMATRIX_TESTS_EMULATED_MATRIX_H
#define RGBMATRIX_TESTS_EMULATED_MATRIX_H

#include <grp.h>
#include <gtest/gtest.h>
#include <math.h>
#include <pwd.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "emulator/emulated-board.h"
#include "emulator/emulator.h"
#include "led-matrix.h"
#include "testing/temp-dir.h"

namespace testing_support {
using namespace rgb_matrix;  // The library's names, as in its tests.

// In a child's check: says what failed and gives up.
#define CHILD_EXPECT(condition)                                             \
  do {                                                                      \
    if (!(condition)) {                                                     \
      fprintf(stderr, "%s:%d: %s is false\n", __FILE__, __LINE__, #condition); \
      return false;                                                         \
    }                                                                       \
  } while (0)

// Runs `child` in a forked process; the test fails unless it returns true.
// Its complaints go to stderr and show in the failure.
inline void InChild(const std::function<bool()> &child) {
  EXPECT_EXIT(exit(child() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

// Runs `child` in a forked process that has become the user `name` (an
// unprivileged one: nobody, daemon), as another local user would act; true
// when it returned true. Needs root; this process keeps its privileges.
inline bool AsUser(const char *name, const std::function<bool()> &child) {
  const passwd *user = getpwnam(name);
  if (user == nullptr) return false;
  const uid_t uid = user->pw_uid;
  const gid_t gid = user->pw_gid;
  fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    const bool ok = setgroups(0, nullptr) == 0 &&
                    setresgid(gid, gid, gid) == 0 &&
                    setresuid(uid, uid, uid) == 0 && child();
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

// A process id that no process has: a child's, after it ended.
inline pid_t EndedPid() {
  const pid_t pid = fork();
  if (pid == 0) _exit(0);
  int status;
  waitpid(pid, &status, 0);
  return pid;
}

// A matrix on the board started before (internal::emulator::StartBoard,
// which must come before anything detects the board - RuntimeOptions does).
// The matrix tells the board its panel's wiring and size.
// start_refresh false: the caller starts it (StartRefresh) after set-up.
inline RGBMatrix *StartEmulatedMatrix(const RGBMatrix::Options &options,
                                      RuntimeOptions runtime,
                                      bool start_refresh = true) {
  runtime.drop_privileges = 0;
  runtime.daemon = start_refresh ? 0 : -1;
  return RGBMatrix::CreateFromOptions(options, runtime);
}

// Waits until `count` refreshes have finished after the call.
inline bool WaitRefreshes(int count, int timeout_ms = 20000) {
  const uint64_t target = internal::emulator::CompletedRefreshes() + count;
  while (internal::emulator::CompletedRefreshes() < target) {
    if (!internal::emulator::WaitForRefreshes(
            internal::emulator::CompletedRefreshes(), timeout_ms)) {
      fprintf(stderr, "no refresh within %d ms\n", timeout_ms);
      return false;
    }
  }
  return true;
}

// The 11-bit value a frame holds for an 8-bit channel with luminance
// correction (CIE 1931 lightness to luminance).
inline int CieValue(int v, int brightness) {
  const float lightness = brightness * v / 255.0f;
  const double y = lightness <= 8 ? lightness / 902.3
                                  : pow((lightness + 16) / 116.0, 3);
  return static_cast<int>(lroundf(static_cast<float>(y * 2047)));
}

}  // namespace testing_support

#endif  // RGBMATRIX_TESTS_EMULATED_MATRIX_H
