// Tests in forked processes: a child's checks, a child as another user,
// and a process id that no process has.
#ifndef TESTING_SUPPORT_CHILD_PROCESS_H
#define TESTING_SUPPORT_CHILD_PROCESS_H

#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace testing_support {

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

}  // namespace testing_support

#endif  // TESTING_SUPPORT_CHILD_PROCESS_H
