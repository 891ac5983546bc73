// The emulated board's peripheral blocks, its board files and how the real
// start-up code meets them. Every case has a board of its own (a child).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "emulated-matrix.h"
#include "pi-board.h"
#include "register-access.h"
#include "system-files.h"
#include "testing/test-board.h"

namespace rgb_matrix {
namespace {

using testing::OnOwnBoard;
using testing::TestBoard;

using internal::LoadRegister;
using internal::StoreRegister;
using internal::emulator::kAccessNanos;
using testing_support::AsUser;
using testing_support::EndedPid;
using testing_support::InChild;
using testing_support::ReadFile;
using testing_support::StartEmulatedMatrix;
using testing_support::WaitRefreshes;

TEST(EmulatedBlocksTest, GpioDrivesOutputsAndReadsInputs) {
  OnOwnBoard("", [](TestBoard &) {
    volatile uint32_t *gpio = internal::emulator::MapBlock(0x200000);
    CHILD_EXPECT(gpio != nullptr);
    StoreRegister(gpio + 0, 1u << 15);  // GPIO 5 output; 0..4, 6..9 inputs.
    StoreRegister(gpio + 0x1C / 4, (1u << 5) | (1u << 6));
    CHILD_EXPECT(internal::emulator::PinLevels() == (1u << 5));
    internal::emulator::SetInputLevels((1u << 6) | (1u << 5));
    CHILD_EXPECT(LoadRegister(gpio + 0x34 / 4) == ((1u << 5) | (1u << 6)));
    StoreRegister(gpio + 0x28 / 4, 1u << 5);
    internal::emulator::SetInputLevels(0);
    CHILD_EXPECT(LoadRegister(gpio + 0x34 / 4) == 0);
    // An input pin does not show the output latch.
    StoreRegister(gpio + 0, 0);
    StoreRegister(gpio + 0x1C / 4, 1u << 5);
    CHILD_EXPECT(LoadRegister(gpio + 0x34 / 4) == 0);
    return true;
  });
}

TEST(EmulatedBlocksTest, EveryAccessTakesTheStepAndTheTimerCountsMicroseconds) {
  OnOwnBoard("", [](TestBoard &) {
    volatile uint32_t *timer = internal::emulator::MapBlock(0x3000);
    CHILD_EXPECT(timer != nullptr);
    const uint64_t t0 = internal::emulator::VirtualNanos();
    const uint32_t first = LoadRegister(timer + 1);
    CHILD_EXPECT(internal::emulator::VirtualNanos() == t0 + kAccessNanos);
    internal::emulator::AdvanceNanos(7000);
    CHILD_EXPECT(LoadRegister(timer + 1) == first + 7);
    // Polling the counter alone ends: loads advance time too.
    int polls = 0;
    const uint32_t start = LoadRegister(timer + 1);
    while (LoadRegister(timer + 1) - start < 10) ++polls;
    // Ten counter steps from somewhere inside the first microsecond.
    CHILD_EXPECT(polls >= int(9000 / kAccessNanos) - 1);
    CHILD_EXPECT(polls <= int(10000 / kAccessNanos));
    return true;
  });
}

// The PWM block produces the output-enable pulse on GPIO 18 from the FIFO:
// range ticks of divider x 2 ns (PLLD 500 MHz), active low with POLA1.
TEST(EmulatedBlocksTest, PwmFifoPulsesGpio18ForRangeTicks) {
  OnOwnBoard("", [](TestBoard &) {
    volatile uint32_t *gpio = internal::emulator::MapBlock(0x200000);
    volatile uint32_t *pwm = internal::emulator::MapBlock(0x20C000);
    volatile uint32_t *clk = internal::emulator::MapBlock(0x101000);
    CHILD_EXPECT(gpio && pwm && clk);
    StoreRegister(gpio + 1, 2u << 24);  // GPIO 18: alternate function 5.
    StoreRegister(pwm + 0, 0x70);
    StoreRegister(clk + 0xA0 / 4, 0x5A000006);
    StoreRegister(clk + 0xA4 / 4, 0x5A000000 | (32 << 12));
    StoreRegister(clk + 0xA0 / 4, 0x5A000016);
    CHILD_EXPECT(internal::emulator::PinLevels() & (1u << 18));  // Idle: dark.
    StoreRegister(pwm + 0x10 / 4, 16);
    for (uint32_t word : {16u, 0u, 0u}) StoreRegister(pwm + 0x18 / 4, word);
    StoreRegister(pwm + 0, 0x31);
    const uint64_t start = internal::emulator::VirtualNanos() - kAccessNanos;
    CHILD_EXPECT(!(internal::emulator::PinLevels() & (1u << 18)));
    uint64_t lit_until = 0;
    while (!(LoadRegister(pwm + 1) & 2)) {  // Until EMPT1.
      if (!(internal::emulator::PinLevels() & (1u << 18)))
        lit_until = internal::emulator::VirtualNanos();
    }
    // 16 ticks of 64 ns, then two idle words: EMPT1 as the second starts.
    const uint64_t pulse = 16 * 64;
    CHILD_EXPECT(lit_until >= start + pulse - 2 * kAccessNanos);
    CHILD_EXPECT(lit_until < start + pulse);
    CHILD_EXPECT(internal::emulator::VirtualNanos() >= start + 2 * pulse);
    CHILD_EXPECT(internal::emulator::VirtualNanos() < start + 2 * pulse + 4 * kAccessNanos);
    // A store without the clock manager's password changes nothing.
    StoreRegister(clk + 0xA4 / 4, 5 << 12);
    CHILD_EXPECT(LoadRegister(clk + 0xA4 / 4) == (32u << 12));
    return true;
  });
}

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
                      BoardCase{"pi4", PI_MODEL_4, 4}),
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
    char dir[] = "/tmp/emulator-root-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string root = dir;
    ASSERT_EQ(system(("mkdir -p " + root + "/proc/device-tree/system").c_str()), 0);
    if (r.cpuinfo) std::ofstream(root + "/proc/cpuinfo") << r.cpuinfo;
    if (r.device_tree)
      std::ofstream(root + "/proc/device-tree/system/linux,revision")
          .write(r.device_tree, 4);
    OnOwnBoard("root=" + root, [&](TestBoard &) {
      CHILD_EXPECT(GetPiModel() == r.model);
      return true;
    });
    EXPECT_EQ(system(("rm -r " + root).c_str()), 0);
  }
}

TEST(EmulatorStartTest, InvalidSettingsFailTheMatrixWithTheReason) {
  EXPECT_EXIT(
      {
        setenv("RGB_MATRIX_EMULATOR", "board=pi3,colour=red", 1);
        RGBMatrix::Options o;
        RuntimeOptions rt;
        rt.drop_privileges = 0;
        exit(RGBMatrix::CreateFromOptions(o, rt) == nullptr ? 0 : 1);
      },
      ::testing::ExitedWithCode(0),
      "RGB_MATRIX_EMULATOR: unknown setting 'colour=red'");
}

// rowaddr= wires another scheme into the panel than the options name: the
// picture is the garbage a wrongly configured real panel shows.
TEST(EmulatorStartTest, WrongRowSchemeShowsGarbage) {
  OnOwnBoard("rowaddr=0", [](TestBoard &) {
    RGBMatrix::Options o;
    o.rows = 16;
    o.pwm_bits = 1;
    o.row_address_type = 3;
    RGBMatrix *matrix = StartEmulatedMatrix(o, RuntimeOptions());
    CHILD_EXPECT(matrix != nullptr);
    for (int x = 0; x < 32; ++x) matrix->SetPixel(x, 3, 255, 255, 255);
    CHILD_EXPECT(WaitRefreshes(3));
    int w, h;
    std::vector<uint8_t> rgb;
    CHILD_EXPECT(internal::emulator::Picture(&w, &h, &rgb));
    int lit_rows = 0, row3_lit = 0;
    for (int y = 0; y < h; ++y) {
      int lit = 0;
      for (int x = 0; x < w; ++x) lit += rgb[(y * w + x) * 3] > 0;
      if (lit) ++lit_rows;
      if (y == 3) row3_lit = lit;
    }
    delete matrix;
    CHILD_EXPECT(!(lit_rows == 1 && row3_lit == w));
    return true;
  });
}

// --led-daemon: the process that made the private root leaves with _exit and
// its child runs on. No other board removes the root under the child, and
// the child removes it when it ends.
TEST(EmulatorStartTest, PrivateRootLivesAsLongAsTheDaemonsChild) {
  char tmp[] = "/tmp/emulator-roots-test-XXXXXX";
  ASSERT_NE(mkdtemp(tmp), nullptr);
  int root_pipe[2], go_pipe[2], done_pipe[2];
  ASSERT_EQ(pipe(root_pipe), 0);
  ASSERT_EQ(pipe(go_pipe), 0);
  ASSERT_EQ(pipe(done_pipe), 0);
  const pid_t parent = fork();
  ASSERT_GE(parent, 0);
  if (parent == 0) {
    setenv("TMPDIR", tmp, 1);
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
    setenv("TMPDIR", tmp, 1);
    CHILD_EXPECT(internal::emulator::StartBoard("refresh=0"));
    return true;
  });
  EXPECT_EQ(access((root + "/proc/cpuinfo").c_str(), F_OK), 0);

  ASSERT_EQ(write(go_pipe[1], "x", 1), 1);
  EXPECT_EQ(read(done_pipe[0], buffer, 1), 0);  // The child has ended.
  EXPECT_NE(access(root.c_str(), F_OK), 0);
  EXPECT_EQ(rmdir(tmp), 0) << "roots left in " << tmp;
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
  char tmp[] = "/tmp/emulator-roots-test-XXXXXX";
  ASSERT_NE(mkdtemp(tmp), nullptr);
  const std::string victim = std::string(tmp) + "/victim";
  ASSERT_EQ(mkdir(victim.c_str(), 0755), 0);
  ASSERT_TRUE(Put(victim + "/precious"));
  int root_pipe[2];
  ASSERT_EQ(pipe(root_pipe), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    setenv("TMPDIR", tmp, 1);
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
  EXPECT_EQ(system(("rm -r " + std::string(tmp)).c_str()), 0);
}

// The clean-up takes only what this user's boards made: a tree of another
// user with the same name (links in it to a root-only folder), or one of
// this user without a board's lock file, stays.
TEST(EmulatorStartTest, CleanUpLeavesTreesThatNoBoardOfThisUserMade) {
  char tmp[] = "/tmp/emulator-roots-test-XXXXXX";
  ASSERT_NE(mkdtemp(tmp), nullptr);
  ASSERT_EQ(chmod(tmp, 01777), 0);  // Shared, as /tmp is.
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
  EXPECT_EQ(system(("rm -r " + dir).c_str()), 0);
  if (!as_root) GTEST_SKIP() << "another user's tree needs root and nobody";
}

// root= naming the host's own /proc or /sys is refused before anything is
// read or written there.
TEST(EmulatorStartTest, RootWhoseProcOrSysIsTheKernelsIsRefused) {
  char tmp[] = "/tmp/emulator-roots-test-XXXXXX";
  ASSERT_NE(mkdtemp(tmp), nullptr);
  const std::string dir = tmp;
  const std::string proc_link = dir + "/proc-link", sys_link = dir + "/sys-link";
  ASSERT_EQ(mkdir(proc_link.c_str(), 0755), 0);
  ASSERT_EQ(symlink("/proc", (proc_link + "/proc").c_str()), 0);
  ASSERT_EQ(mkdir(sys_link.c_str(), 0755), 0);
  ASSERT_EQ(symlink("/sys", (sys_link + "/sys").c_str()), 0);
  const struct {
    std::string root, kernel_dir;
  } kRefused[] = {{"/", "//proc"},
                  {proc_link, proc_link + "/proc"},
                  {sys_link, sys_link + "/sys"}};
  // Under qemu-user the sysroot's own empty /proc stands in for the host's
  // at "/proc": only the roots that reach the kernel's through a link show.
  const bool under_qemu = getenv("STATION_RUN_PREFIX") &&
                          *getenv("STATION_RUN_PREFIX");
  for (const auto &c : kRefused) {
    if (under_qemu && c.root == "/") continue;
    std::string escaped;  // The message is matched as a regular expression.
    for (char ch : c.root + " refused: " + c.kernel_dir) {
      if (!isalnum(static_cast<unsigned char>(ch)) && ch != ' ') escaped += '\\';
      escaped += ch;
    }
    EXPECT_EXIT(
        exit(internal::emulator::StartBoard("refresh=0,root=" + c.root) ? 1 : 0),
        ::testing::ExitedWithCode(0), "RGB_MATRIX_EMULATOR: root=" + escaped)
        << c.root;
  }
  EXPECT_EQ(system(("rm -r " + dir).c_str()), 0);
}

}  // namespace
}  // namespace rgb_matrix
