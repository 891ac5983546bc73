// What creating a matrix does to the process by its run-time options:
// dropping root and becoming a daemon. Each runs in a child process; the
// test process keeps its user and its terminal.
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>
#include <string>

#include "led-matrix.h"
#include "pi-board.h"
#include "testing/small-panel.h"

namespace rgb_matrix {
namespace {

using testing_support::SmallPanel;

std::string ReadAll(int fd) {
  std::string out;
  char buffer[512];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof(buffer))) > 0) out.append(buffer, n);
  return out;
}

// Runs `body` in a child whose stderr goes to `*messages`; body's text goes
// to `*result`. Returns the child's exit status.
template <typename Body>
int InChild(Body body, std::string *result, std::string *messages) {
  // Board detection happens here, so that its messages (on a machine that is
  // not a Raspberry Pi) stay out of the child's.
  GetPiModel();
  int out[2], err[2];
  EXPECT_EQ(pipe(out), 0);
  EXPECT_EQ(pipe(err), 0);
  fflush(stderr);
  const pid_t pid = fork();
  if (pid == 0) {
    close(out[0]);
    close(err[0]);
    dup2(err[1], 2);
    const std::string text = body();
    const bool written =
        write(out[1], text.data(), text.size()) ==
        static_cast<ssize_t>(text.size());
    _exit(written ? 0 : 3);
  }
  close(out[1]);
  close(err[1]);
  *result = ReadAll(out[0]);
  *messages = ReadAll(err[0]);
  close(out[0]);
  close(err[0]);
  int status = 0;
  EXPECT_EQ(waitpid(pid, &status, 0), pid);
  return status;
}

std::string Ids() {
  uid_t ruid, euid, suid;
  gid_t rgid, egid, sgid;
  getresuid(&ruid, &euid, &suid);
  getresgid(&rgid, &egid, &sgid);
  gid_t groups[64];
  const int n = getgroups(64, groups);
  std::ostringstream s;
  s << ruid << "," << euid << "," << suid << " " << rgid << "," << egid << ","
    << sgid << " groups";
  for (int i = 0; i < n; ++i) s << " " << groups[i];
  return s.str();
}

std::string IdsOf(uid_t uid, gid_t gid) {
  std::ostringstream s;
  s << uid << "," << uid << "," << uid << " " << gid << "," << gid << ","
    << gid << " groups " << gid;
  return s.str();
}

TEST(PrivilegeDropping, ChangesUserAndGroupsOfTheProcess) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  const struct passwd *daemon_user = getpwnam("daemon");
  const struct group *daemon_group = getgrnam("daemon");
  ASSERT_NE(daemon_user, nullptr);
  ASSERT_NE(daemon_group, nullptr);
  const uid_t du = daemon_user->pw_uid;
  const gid_t dg = daemon_group->gr_gid;
  const std::string kRoot = "0,0,0 0,0,0 groups 0";
  // A drop asked for and failed makes no matrix and changes nothing: both
  // ids are looked up before the first is set.
  const std::string kNoMatrix = "no matrix " + kRoot;

  struct Case {
    int drop;
    const char *user, *group;
    std::string ids;       // afterwards
    std::string messages;  // all of stderr
  } cases[] = {
      {1, "daemon", "daemon", IdsOf(du, dg), ""},
      {1, NULL, "", IdsOf(du, dg), ""},  // both default to "daemon"
      {1, "4242", "4343", IdsOf(4242, 4343), ""},
      {1, "no-such-user-here", "daemon", kNoMatrix,
       "Can't drop privileges: there is no user 'no-such-user-here'\n"},
      {1, "daemon", "no-such-group-here", kNoMatrix,
       "Can't drop privileges: there is no group 'no-such-group-here'\n"},
      // Not numbers of an id: "-1" and 2^32 - 1 mean "unchanged" to the
      // set*id calls, so they are looked up as names.
      {1, "-1", "daemon", kNoMatrix,
       "Can't drop privileges: there is no user '-1'\n"},
      {1, "4294967295", "daemon", kNoMatrix,
       "Can't drop privileges: there is no user '4294967295'\n"},
      {1, "daemon", "-1", kNoMatrix,
       "Can't drop privileges: there is no group '-1'\n"},
      {0, "nosuchuser", "daemon", kRoot, ""},
      {-1, "nosuchuser", "nosuchgroup", kRoot, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.user ? c.user : "(null)") + ":" + c.group +
                 " drop " + std::to_string(c.drop));
    std::string ids, messages;
    const int status = InChild(
        [&]() {
          // Start from a plain root process.
          const gid_t root_group = 0;
          setgroups(1, &root_group);
          RuntimeOptions r;
          r.do_gpio_init = false;
          r.drop_privileges = c.drop;
          r.drop_priv_user = c.user;
          r.drop_priv_group = c.group;
          RGBMatrix *m = RGBMatrix::CreateFromOptions(SmallPanel(), r);
          const std::string result = m ? Ids() : "no matrix " + Ids();
          delete m;
          return result;
        },
        &ids, &messages);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(ids, c.ids);
    EXPECT_EQ(messages, c.messages);
  }
}

TEST(PrivilegeDropping, NothingChangesWithoutRoot) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  std::string ids, messages;
  const int status = InChild(
      [&]() {
        // Effective user 1, saved user 0: not root at the moment of the drop.
        if (setresuid(0, 1, 0) != 0) return std::string("setresuid failed");
        RuntimeOptions r;
        r.do_gpio_init = false;
        r.drop_priv_user = "4242";
        r.drop_priv_group = "4242";
        RGBMatrix *m = RGBMatrix::CreateFromOptions(SmallPanel(), r);
        uid_t ruid, euid, suid;
        getresuid(&ruid, &euid, &suid);
        gid_t rgid, egid, sgid;
        getresgid(&rgid, &egid, &sgid);
        delete m;
        return std::to_string(ruid) + "," + std::to_string(euid) + "," +
               std::to_string(suid) + " " + std::to_string(egid);
      },
      &ids, &messages);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(ids, "0,1,0 0");
  EXPECT_EQ(messages, "");
}

TEST(Daemon, DetachesKeepingTheWorkingDirectory) {
  std::string report, messages;
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
  const int status = InChild(
      [&]() {
        RuntimeOptions r;
        r.do_gpio_init = false;
        r.drop_privileges = 0;
        r.daemon = 1;
        RGBMatrix *m = RGBMatrix::CreateFromOptions(SmallPanel(), r);
        // Only the detached process gets here: daemon() ended its parent.
        char here[4096];
        struct stat in;
        const bool null_stdin = fstat(0, &in) == 0 && S_ISCHR(in.st_mode) &&
                                in.st_rdev == makedev(1, 3);
        const std::string result =
            std::string(m ? "matrix" : "none") + " " +
            (getsid(0) == getpid() ? "leader" : "member") + " " +
            (null_stdin ? "devnull" : "stdin") + " " +
            (getcwd(here, sizeof(here)) ? here : "?");
        delete m;
        return result;
      },
      &report, &messages);
  // The child exits at once in daemon(); its detached copy writes the report.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(report, std::string("matrix leader devnull ") + cwd);
  EXPECT_EQ(messages, "");
}

}  // namespace
}  // namespace rgb_matrix
