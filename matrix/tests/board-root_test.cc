// The board's root: its files as the real detection and start-up code meet
// them, its life with the board's process, and the clean-up of roots left
// behind. Every case has a board of its own (a child).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "pi-board.h"
#include "register-access.h"
#include "system-files.h"
#include "testing/emulated-matrix.h"
#include "testing/test-board.h"
#include "testing/temp-dir.h"

namespace rgb_matrix {
namespace {

using testing_support::OnOwnBoard;
using testing_support::TestBoard;

using testing_support::AsUser;
using testing_support::EndedPid;
using testing_support::InChild;
using testing_support::ReadFile;
using testing_support::StartEmulatedMatrix;

struct BoardCase {
  const char *board;
  RaspberryPiModel model;
  int cores;
};

void PrintTo(const BoardCase &c, std::ostream *os) { *os << c.board; }

class BoardDetectionTest : public ::testing::TestWithParam<BoardCase> {};

// The real detection code reads the board's root; start-up tuning writes
// there, the isolated-cpus file silences the isolcpus advice, and the Pi 1
// keeps its real-time throttling.
TEST_P(BoardDetectionTest, DetectedFromTheBoardRootAndTunedThere) {
  InChild([]() {
    const BoardCase &c = GetParam();
    const std::string host_runtime =
        ReadFile("/proc/sys/kernel/sched_rt_runtime_us");
    CHILD_EXPECT(internal::emulator::StartBoard(std::string("refresh=0,board=") +
                                                c.board));
    CHILD_EXPECT(GetPiModel() == c.model);
    CHILD_EXPECT(GetNumCores() == c.cores);
    const std::string root = internal::emulator::BoardRoot();
    CHILD_EXPECT(internal::SystemRoot() == root);
    char log[] = "/tmp/emulator-stderr-XXXXXX";
    const int fd = mkstemp(log);
    CHILD_EXPECT(fd >= 0);
    const int saved = dup(2);
    dup2(fd, 2);
    RGBMatrix::Options o;
    o.rows = 16;
    RGBMatrix *matrix = StartEmulatedMatrix(o, RuntimeOptions());
    dup2(saved, 2);
    const std::string messages = ReadFile(log);
    unlink(log);
    CHILD_EXPECT(matrix != nullptr);
    delete matrix;
    CHILD_EXPECT(messages.find("isolcpus") == std::string::npos);
    CHILD_EXPECT(ReadFile(root + "/sys/devices/system/cpu/cpu3/cpufreq/scaling_governor") ==
                 "performance");
    const std::string runtime =
        ReadFile(root + "/proc/sys/kernel/sched_rt_runtime_us");
    // The write replaces the value in place, as in the kernel's file.
    CHILD_EXPECT(runtime == (c.cores == 1 ? "950000\n" : "999000\n"));
    CHILD_EXPECT(ReadFile("/proc/sys/kernel/sched_rt_runtime_us") == host_runtime);
    return true;
  });
}

INSTANTIATE_TEST_SUITE_P(
    Boards, BoardDetectionTest,
    ::testing::Values(BoardCase{"pi1", PI_MODEL_1, 1},
                      BoardCase{"pi2", PI_MODEL_2, 4},
                      BoardCase{"pi3", PI_MODEL_3, 4},
                      BoardCase{"pi4", PI_MODEL_4, 4},
                      BoardCase{"pi5", PI_MODEL_5, 4}),
    [](const ::testing::TestParamInfo<BoardCase> &info) {
      return std::string(info.param.board);
    });

// Roots of the test's own (root=DIR) for the other branches of detection.
TEST(BoardDetectionTest, OwnRootsCoverEveryBranch) {
  const struct {
    const char *cpuinfo;      // nullptr: no file.
    const char *device_tree;  // 4 bytes, nullptr: no file.
    RaspberryPiModel model;
  } kRoots[] = {
      {nullptr, "\x00\xc0\x31\x11", PI_MODEL_4},  // Device tree only.
      {"CPU revision\t: 4\n", "\x00\xa0\x10\x41", PI_MODEL_2},  // Lower case.
      {"Revision\t: 000e\n", nullptr, PI_MODEL_1},  // Old-style code.
      {"Revision\t: a020d3\n", nullptr, PI_MODEL_3},
      {nullptr, "\x00\x00\x00\x00", PI_MODEL_3},  // Zeros: unknown.
      {nullptr, nullptr, PI_MODEL_3},                 // Nothing: unknown.
  };
  for (const auto &r : kRoots) {
    const testing_support::TempDir scratch;
    const std::string root = scratch.path();
    ASSERT_FALSE(root.empty());
    ASSERT_EQ(system(("mkdir -p " + root + "/proc/device-tree/system").c_str()), 0);
    if (r.cpuinfo) std::ofstream(root + "/proc/cpuinfo") << r.cpuinfo;
    if (r.device_tree)
      std::ofstream(root + "/proc/device-tree/system/linux,revision")
          .write(r.device_tree, 4);
    OnOwnBoard("root=" + root, [&](TestBoard &) {
      CHILD_EXPECT(GetPiModel() == r.model);
      return true;
    });
  }
}

// --led-daemon: the process that made the private root leaves with _exit and
// its child runs on. No other board removes the root under the child, and
// the child removes it when it ends.
TEST(EmulatorStartTest, PrivateRootLivesAsLongAsTheDaemonsChild) {
  const testing_support::TempDir scratch;
  const std::string tmp = scratch.path();
  ASSERT_FALSE(tmp.empty());
  int root_pipe[2], go_pipe[2], done_pipe[2];
  ASSERT_EQ(pipe(root_pipe), 0);
  ASSERT_EQ(pipe(go_pipe), 0);
  ASSERT_EQ(pipe(done_pipe), 0);
  const pid_t parent = fork();
  ASSERT_GE(parent, 0);
  if (parent == 0) {
    setenv("TMPDIR", tmp.c_str(), 1);
    if (!internal::emulator::StartBoard("refresh=0")) _exit(1);
    const std::string root = internal::emulator::BoardRoot();
    const pid_t child = fork();
    if (child == 0) {  // Runs on until told to end; done_pipe closes then.
      close(root_pipe[1]);
      close(go_pipe[1]);
      char c;
      exit(read(go_pipe[0], &c, 1) == 1 ? 0 : 3);
    }
    const bool sent = child > 0 && write(root_pipe[1], root.data(),
                                         root.size()) ==
                                       static_cast<ssize_t>(root.size());
    _exit(sent ? 0 : 2);  // As daemon() ends the parent.
  }
  close(root_pipe[1]);
  close(go_pipe[0]);
  close(done_pipe[1]);
  int status = 0;
  ASSERT_EQ(waitpid(parent, &status, 0), parent);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  std::string root;
  char buffer[256];
  for (ssize_t n; (n = read(root_pipe[0], buffer, sizeof(buffer))) > 0;)
    root.append(buffer, n);
  ASSERT_EQ(root.rfind(std::string(tmp) + "/", 0), 0u) << root;

  InChild([&tmp]() {  // Another board, which clears roots of ended processes.
    setenv("TMPDIR", tmp.c_str(), 1);
    CHILD_EXPECT(internal::emulator::StartBoard("refresh=0"));
    return true;
  });
  EXPECT_EQ(access((root + "/proc/cpuinfo").c_str(), F_OK), 0);

  ASSERT_EQ(write(go_pipe[1], "x", 1), 1);
  EXPECT_EQ(read(done_pipe[0], buffer, 1), 0);  // The child has ended.
  EXPECT_NE(access(root.c_str(), F_OK), 0);
  EXPECT_EQ(rmdir(tmp.c_str()), 0) << "roots left in " << tmp;
  close(root_pipe[0]);
  close(go_pipe[1]);
  close(done_pipe[0]);
}

namespace {
bool Exists(const std::string &path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

bool Put(const std::string &path, const char *text = "kept\n") {
  FILE *f = fopen(path.c_str(), "w");
  return f && fputs(text, f) >= 0 && fclose(f) == 0;
}

// A tree shaped like a private root left by process `pid`: its lock file,
// board files, and `proc/self` a link to `link_target`.
bool MakeLeftRoot(const std::string &root, const std::string &link_target) {
  return mkdir(root.c_str(), 0755) == 0 && Put(root + "/.in-use", "") &&
         mkdir((root + "/proc").c_str(), 0755) == 0 &&
         Put(root + "/proc/cpuinfo") &&
         symlink(link_target.c_str(), (root + "/proc/self").c_str()) == 0;
}

// Starts a board in a child with TMPDIR=tmp: the start-up clean-up runs.
void StartBoardIn(const std::string &tmp) {
  InChild([&tmp]() {
    setenv("TMPDIR", tmp.c_str(), 1);
    CHILD_EXPECT(internal::emulator::StartBoard("refresh=0"));
    return true;
  });
}
}  // namespace

// A board killed by a signal leaves its root; the next board removes it,
// removing links in it as links, never what they name.
TEST(EmulatorStartTest, RootOfAKilledBoardIsRemovedWithoutFollowingLinks) {
  const testing_support::TempDir scratch;
  const std::string tmp = scratch.path();
  ASSERT_FALSE(tmp.empty());
  const std::string victim = std::string(tmp) + "/victim";
  ASSERT_EQ(mkdir(victim.c_str(), 0755), 0);
  ASSERT_TRUE(Put(victim + "/precious"));
  int root_pipe[2];
  ASSERT_EQ(pipe(root_pipe), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    setenv("TMPDIR", tmp.c_str(), 1);
    if (!internal::emulator::StartBoard("refresh=0")) _exit(1);
    const std::string root = internal::emulator::BoardRoot();
    symlink(victim.c_str(), (root + "/proc/self").c_str());
    symlink((victim + "/precious").c_str(), (root + "/file-link").c_str());
    if (write(root_pipe[1], root.data(), root.size()) != ssize_t(root.size()))
      _exit(2);
    raise(SIGKILL);  // No exit handler runs.
  }
  close(root_pipe[1]);
  int status;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  char buffer[512];
  const ssize_t n = read(root_pipe[0], buffer, sizeof(buffer));
  close(root_pipe[0]);
  ASSERT_GT(n, 0);
  const std::string root(buffer, n);
  ASSERT_TRUE(Exists(root + "/proc/cpuinfo"));

  StartBoardIn(tmp);
  EXPECT_FALSE(Exists(root)) << root;
  EXPECT_TRUE(Exists(victim + "/precious"));
}

// The clean-up takes only what this user's boards made: a tree of another
// user with the same name (links in it to a root-only folder), or one of
// this user without a board's lock file, stays.
TEST(EmulatorStartTest, CleanUpLeavesTreesThatNoBoardOfThisUserMade) {
  const testing_support::TempDir scratch;
  const std::string tmp = scratch.path();
  ASSERT_FALSE(tmp.empty());
  ASSERT_EQ(chmod(tmp.c_str(), 01777), 0);  // Shared, as /tmp is.
  const std::string dir = tmp;
  const std::string victim = dir + "/root-only";
  ASSERT_EQ(mkdir(victim.c_str(), 0700), 0);
  ASSERT_TRUE(Put(victim + "/precious"));
  const std::string prefix =
      dir + "/rgb-matrix-emulator-" + std::to_string(EndedPid());
  const std::string unlocked = prefix + "-unlocked";
  ASSERT_TRUE(MakeLeftRoot(unlocked, victim));
  ASSERT_EQ(unlink((unlocked + "/.in-use").c_str()), 0);
  const bool as_root = geteuid() == 0 && getpwnam("nobody") != nullptr;
  const std::string foreign = prefix + "-foreign";
  if (as_root) {
    ASSERT_TRUE(AsUser("nobody", [&]() { return MakeLeftRoot(foreign, victim); }));
  }

  StartBoardIn(dir);
  EXPECT_TRUE(Exists(unlocked + "/proc/cpuinfo"));
  EXPECT_TRUE(Exists(victim + "/precious"));
  if (as_root) {
    EXPECT_TRUE(Exists(foreign + "/proc/cpuinfo"));
    EXPECT_TRUE(Exists(foreign + "/.in-use"));
  }
  if (!as_root) GTEST_SKIP() << "another user's tree needs root and nobody";
}

}  // namespace
}  // namespace rgb_matrix
