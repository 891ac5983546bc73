// The emulated board's output files: closed on exec, and refusing what
// another local user planted.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "testing/emulated-matrix.h"
#include "testing/output-fixtures.h"
#include "testing/test-board.h"

namespace rgb_matrix {
namespace {

using testing_support::AsUser;
using testing_support::DrawHalves;
using testing_support::InChild;
using testing_support::PlantedOutputs;
using testing_support::ReadFile;
using testing_support::SmallOptions;
using testing_support::StartEmulatedMatrix;
using testing_support::TempDir;
using testing_support::WaitRefreshes;

// Programs the station starts (exec) don't inherit the board's output files.
TEST(EmulatorOutputsTest, OutputFilesCloseOnExec) {
  TempDir dir;
  // A plain empty file stands in for the terminal, so that all three outputs lie under dir and can
  // be recognised by that prefix.
  ASSERT_EQ(system(("touch " + dir.path() + "/tty").c_str()), 0);
  InChild([&]() {
    CHILD_EXPECT(internal::emulator::StartBoard(
        "refresh=0,png=" + dir.path() + "/p.png,vcd=" + dir.path() +
        "/t.vcd,terminal=" + dir.path() + "/tty"));
    // Linux lists each open descriptor of the calling process here as a link named by its number,
    // so the board's files are found without asking the board for them.
    DIR *fds = opendir("/proc/self/fd");
    CHILD_EXPECT(fds != nullptr);
    int outputs = 0;
    while (const struct dirent *entry = readdir(fds)) {
      const std::string link = std::string("/proc/self/fd/") + entry->d_name;
      char target[4096];
      const ssize_t n = readlink(link.c_str(), target, sizeof(target) - 1);
      // The entries "." and ".." are directories, not links: readlink fails on them with -1 and
      // they are skipped.
      if (n <= 0) continue;
      // rfind with position 0 tests only the start of the target. The added slash keeps a sibling
      // such as /tmp/ab from matching a dir of /tmp/a.
      if (std::string(target, n).rfind(dir.path() + "/", 0) != 0) continue;
      ++outputs;
      const int flags = fcntl(atoi(entry->d_name), F_GETFD);
      if (!(flags & FD_CLOEXEC))
        fprintf(stderr, "%.*s stays open across exec\n", int(n), target);
      CHILD_EXPECT(flags >= 0 && (flags & FD_CLOEXEC));
    }
    closedir(fds);
    // One each for png, vcd and terminal. Without this count a board that opened nothing would
    // pass, as the loop would have checked nothing.
    CHILD_EXPECT(outputs == 3);
    return true;
  });
}

// Every output file refuses a link planted under its name, a file of
// another user and a hard link to another file, with a message, and writes
// nothing there. The hard link is made by this test: where the kernel
// protects hard links, nobody can't make one to a root-only file.
TEST_F(PlantedOutputs, OutputFilesRefuseWhatAnotherUserPlanted) {
  enum Planted { kSymlink, kFileOfNobody, kHardLink };
  const struct {
    const char *setting;
    Planted planted;
    const char *why;
  } kCases[] = {
      {"png", kSymlink, "is a symbolic link, refused"},
      {"png", kFileOfNobody, "belongs to another user, refused"},
      {"png", kHardLink, "has other hard links, refused"},
      {"vcd", kSymlink, "is a symbolic link, refused"},
      {"vcd", kFileOfNobody, "belongs to another user, refused"},
      {"vcd", kHardLink, "has other hard links, refused"},
      {"terminal", kSymlink, "is a symbolic link, refused"},
      {"terminal", kFileOfNobody, "belongs to another user, refused"},
      {"terminal", kHardLink, "has other hard links, refused"},
  };
  // Each case gets a path of its own, out0 to out8, so what one case plants can't get in the way
  // of the next.
  int n = 0;
  for (const auto &c : kCases) {
    SCOPED_TRACE(std::string(c.setting) + ": " + c.why);
    const std::string path = shared_ + "/out" + std::to_string(n++);
    const std::string victim = victim_;
    if (c.planted == kHardLink) {
      ASSERT_EQ(link(victim.c_str(), path.c_str()), 0);
    } else {
      ASSERT_TRUE(AsUser("nobody", [&]() {
        if (c.planted == kSymlink) return symlink(victim.c_str(), path.c_str()) == 0;
        std::ofstream(path) << "nobody's own\n";
        return true;
      }));
    }
    const bool terminal = std::string(c.setting) == "terminal";
    // EXPECT_EXIT takes a regular expression, hence the escaped parentheses. The wording differs
    // because a refused terminal only costs the preview, while a refused png or vcd stops the
    // start.
    const std::string message =
        terminal ? "no terminal for the preview \\(" + path + ": " + c.why +
                       "\\); running without it"
                 : std::string("RGB_MATRIX_EMULATOR: ") + c.setting + "=" +
                       path + ": " + c.why;
    // The statement runs in a child process. StartBoard must return false for png and vcd but true
    // for terminal; only then is a matrix made and drawn for three refreshes, which gives a
    // wrongly opened terminal file the chance to be written.
    EXPECT_EXIT(
        {
          const bool started = internal::emulator::StartBoard(
              "refresh=0," + std::string(c.setting) + "=" + path);
          RGBMatrix *matrix =
              started ? StartEmulatedMatrix(SmallOptions(), RuntimeOptions())
                      : nullptr;
          if (matrix) {
            DrawHalves(matrix);
            WaitRefreshes(3);
          }
          delete matrix;
          exit(started == terminal ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), message);
    EXPECT_EQ(Victim(), kSecret);
    if (c.planted == kFileOfNobody) {
      // Here the planted file itself is what a careless open would truncate or overwrite, so its
      // own text is compared besides the victim's.
      EXPECT_EQ(ReadFile(path), "nobody's own\n");
    }
  }
}

}  // namespace
}  // namespace rgb_matrix
