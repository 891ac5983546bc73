/*
 * Checks the root's choice by forking a child per case, which sets its environment and directory,
 * then sends the resulting path back through a pipe.
 */
#include "station-root.h"

#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include <gtest/gtest.h>

namespace {

// The root is chosen once per process, so each case runs in a child.
std::string RootInChild(const char *env_value, const char *cwd) {
  int fds[2];
  EXPECT_EQ(0, pipe(fds));
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    // Must come before StationPath(), whose first call fixes the root. Null means unset, which
    // differs from an empty value.
    if (env_value) setenv("BRIZEL_STATION_ROOT", env_value, 1);
    else unsetenv("BRIZEL_STATION_ROOT");
    if (cwd && chdir(cwd) != 0) _exit(2);
    std::string path = station::StationPath("sqlite/sensors.db");
    if (write(fds[1], path.data(), path.size()) < 0) _exit(3);
    // _exit() skips the exit handlers and buffered output inherited from the test process.
    _exit(0);
  }
  // While the parent kept its write end open, the read loop would never see the end of the pipe.
  close(fds[1]);
  std::string out;
  char buf[512];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof(buf))) > 0) out.append(buf, n);
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  return out;
}

TEST(StationRoot, ChoosesRootFromEnvironment) {
  struct Case {
    const char *env;
    const char *cwd;
    const char *expected;
  } cases[] = {
      {nullptr, nullptr, "/var/www/brizel_station/sqlite/sensors.db"},
      {"", nullptr, "/var/www/brizel_station/sqlite/sensors.db"},
      {"/tmp/station/", nullptr, "/tmp/station/sqlite/sensors.db"},
      {"demo", "/tmp", "/tmp/demo/sqlite/sensors.db"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(c.expected, RootInChild(c.env, c.cwd)) << (c.env ? c.env : "unset");
  }
}

}  // namespace
