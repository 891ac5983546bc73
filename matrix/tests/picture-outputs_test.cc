// The picture outputs of the emulated board: the PNG picture, the terminal
// preview, and the picture after privileges are dropped or under a planted
// link.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "testing/emulated-matrix.h"
#include "testing/output-fixtures.h"
#include "testing/pseudo-terminal.h"
#include "testing/test-board.h"

namespace rgb_matrix {
namespace {

using testing_support::OnOwnBoard;
using testing_support::TestBoard;

using testing_support::AsUser;
using testing_support::DrawHalves;
using testing_support::PlantedOutputs;
using testing_support::Png;
using testing_support::ReadFile;
using testing_support::ReadPng;
using testing_support::SmallOptions;
using testing_support::StartEmulatedMatrix;
using testing_support::TempDir;
using testing_support::WaitRefreshes;

TEST(EmulatorOutputsTest, PngShowsThePanelScaledAndTheDarkFrameAtExit) {
  TempDir dir;
  const std::string png = dir.path() + "/panel.png";
  OnOwnBoard("refresh=200,scale=2,png=" + png, [&](TestBoard &) {
    RGBMatrix *matrix = StartEmulatedMatrix(SmallOptions(), RuntimeOptions());
    CHILD_EXPECT(matrix != nullptr);
    DrawHalves(matrix);
    Png p;
    for (int i = 0; i < 200; ++i) {  // Rewritten a few times a second.
      usleep(10 * 1000);
      if (ReadPng(png, &p) && p.rgb[0] == 255) break;
    }
    CHILD_EXPECT(p.width == 64 && p.height == 32);
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 64; ++x) {
        const uint8_t *px = &p.rgb[(y * 64 + x) * 3];
        const bool top = y < 16;
        CHILD_EXPECT(px[0] == (top ? 255 : 0) && px[1] == 0 &&
                     px[2] == (top ? 0 : 255));
      }
    }
    delete matrix;
    return true;
  });
  Png final_picture;
  ASSERT_TRUE(ReadPng(png, &final_picture));
  for (uint8_t v : final_picture.rgb) ASSERT_EQ(v, 0);
  EXPECT_NE(access((png + ".tmp").c_str(), F_OK), 0);
}

// The matrix a child ends with, still showing: reachable, so the leak
// checker has nothing to report.
RGBMatrix *g_showing_at_exit = nullptr;

// A process that ends with its matrix still showing leaves its last whole
// refresh as the picture. That refresh's last pulse is still lit when the
// refresh thread sleeps at its end; counted in full, white stays white on
// every row.
TEST(EmulatorOutputsTest, PictureAtExitWithTheMatrixShowingHoldsItsLastPulse) {
  TempDir dir;
  const std::string png = dir.path() + "/panel.png";
  for (int run = 0; run < 3; ++run) {
    OnOwnBoard("refresh=50,png=" + png, [&](TestBoard &) {
      RGBMatrix::Options o = SmallOptions();
      o.pwm_bits = 11;
      RGBMatrix *matrix = StartEmulatedMatrix(o, RuntimeOptions());
      CHILD_EXPECT(matrix != nullptr);
      matrix->Fill(255, 255, 255);
      CHILD_EXPECT(WaitRefreshes(3));
      g_showing_at_exit = matrix;  // Exits with the matrix showing.
      return true;
    });
    Png p;
    ASSERT_TRUE(ReadPng(png, &p));
    int off = 0;
    for (uint8_t v : p.rgb) off += v != 255;
    EXPECT_EQ(off, 0) << "run " << run << ": channels not at 255";
  }
}

TEST(EmulatorOutputsTest, TerminalPreviewDrawsTwoRowsPerCellInTrueColour) {
  TempDir dir;
  const std::string tty = dir.path() + "/tty";
  ASSERT_EQ(system(("touch " + tty).c_str()), 0);
  OnOwnBoard("refresh=200,terminal=" + tty, [&](TestBoard &) {
    RGBMatrix *matrix = StartEmulatedMatrix(SmallOptions(), RuntimeOptions());
    CHILD_EXPECT(matrix != nullptr);
    DrawHalves(matrix);
    usleep(300 * 1000);
    delete matrix;
    return true;
  });
  const std::string text = ReadFile(tty);
  // Red over red on the upper cells, blue over blue below.
  EXPECT_NE(text.find("\033[38;2;255;0;0m\033[48;2;255;0;0m\u2580"), std::string::npos);
  EXPECT_NE(text.find("\033[38;2;0;0;255m\033[48;2;0;0;255m\u2580"), std::string::npos);
  // The last picture: eight lines of 32 cells.
  const size_t last = text.rfind("\r\033[8A");
  ASSERT_NE(last, std::string::npos);
  size_t lines = 0, cells = 0;
  for (size_t at = last; (at = text.find("\u2580", at)) != std::string::npos; at += 3) ++cells;
  for (size_t at = last; (at = text.find("\033[0m\n", at)) != std::string::npos; ++at) ++lines;
  EXPECT_EQ(lines, 8u);
  EXPECT_EQ(cells, 8u * 32);
}

TEST(EmulatorOutputsTest, WithoutTerminalItSaysSoOnceAndRuns) {
  EXPECT_EXIT(
      {
        internal::emulator::StartBoard("refresh=0,terminal=/nonexistent/tty");
        RGBMatrix *matrix = StartEmulatedMatrix(SmallOptions(), RuntimeOptions());
        const bool ok = matrix && WaitRefreshes(3);
        delete matrix;
        exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0),
      "no terminal for the preview \\(/nonexistent/tty: No such file or "
      "directory\\); running without it");
}

// A start that fails before any panel is attached (options the matrix
// refuses) leaves no empty picture file; a file that was there stays.
TEST(EmulatorOutputsTest, PictureFileOfAFailedStartIsNotLeftEmpty) {
  for (bool was_there : {false, true}) {
    SCOPED_TRACE(was_there ? "file there before" : "no file before");
    TempDir dir;
    const std::string png = dir.path() + "/panel.png";
    if (was_there) {
      ASSERT_EQ(system(("touch " + png).c_str()), 0);
    }
    EXPECT_EXIT(
        {
          setenv("RGB_MATRIX_EMULATOR", ("refresh=0,png=" + png).c_str(), 1);
          RGBMatrix::Options o = SmallOptions();
          o.rows = 7;  // Refused after the board has started.
          RuntimeOptions rt;
          rt.drop_privileges = 0;
          const bool board_started = access(png.c_str(), F_OK) == 0;
          exit(board_started && RGBMatrix::CreateFromOptions(o, rt) == nullptr ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(access(png.c_str(), F_OK) == 0, was_there);
  }
}

// A terminal that stops reading (a pty nobody reads) holds neither the
// refresh nor the end of the matrix: the pictures it can't take are dropped.
TEST(EmulatorOutputsTest, TerminalNobodyReadsHoldsNeitherRefreshNorStop) {
  const int master = testing_support::OpenPseudoTerminalMaster();
  if (master < 0) GTEST_SKIP() << "no pseudo-terminal can be opened here";
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const std::string tty = ptsname(master);
  OnOwnBoard("refresh=200,terminal=" + tty, [](TestBoard &) {
    alarm(60);  // A held refresh thread would never let the child end.
    RGBMatrix *matrix = StartEmulatedMatrix(SmallOptions(), RuntimeOptions());
    CHILD_EXPECT(matrix != nullptr);
    // Each picture differs: about 10 kB of preview each, far more in all
    // than the terminal holds.
    for (int i = 0; i < 60; ++i) {
      matrix->Fill(i % 2 ? 255 : 0, i % 3 * 100, 255);
      CHILD_EXPECT(WaitRefreshes(3, 5000));
    }
    delete matrix;
    return true;
  });
  close(master);
}

TEST(EmulatorOutputsTest, TerminalThatCantBeWrittenIsReportedAndThePanelRuns) {
  EXPECT_EXIT(
      {
        internal::emulator::StartBoard("refresh=200,terminal=/dev/full");
        RGBMatrix *matrix = StartEmulatedMatrix(SmallOptions(), RuntimeOptions());
        bool ok = matrix != nullptr;
        for (int i = 0; ok && i < 5; ++i) {
          matrix->Fill(i * 50, 0, 0);
          ok = WaitRefreshes(3, 5000);
        }
        delete matrix;
        exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0),
      "terminal=/dev/full can't be written \\(No space left on device\\); "
      "the preview stops, the panel runs on");
}

// A matrix that gives up root for daemon leaves nothing behind: its private
// root is removed at exit (it became daemon's), and no picture file made
// while the user changed stays beside the picture in a folder only root may
// write (the first picture comes with the first refresh, as the drop does).
TEST(EmulatorOutputsTest, DroppingRootLeavesNoFilesBehind) {
  if (geteuid() != 0 || getpwnam("daemon") == nullptr)
    GTEST_SKIP() << "needs root and the user daemon";
  TempDir pictures, tmp;
  ASSERT_EQ(chmod(pictures.path().c_str(), 0755), 0);
  ASSERT_EQ(chmod(tmp.path().c_str(), 01777), 0);  // Shared, as /tmp is.
  const std::string png = pictures.path() + "/panel.png";
  for (int run = 0; run < 15; ++run) {
    SCOPED_TRACE(run);
    EXPECT_EXIT(
        {
          setenv("TMPDIR", tmp.path().c_str(), 1);
          if (!internal::emulator::StartBoard("refresh=1000,png=" + png)) exit(2);
          RuntimeOptions rt;
          rt.drop_privileges = 1;
          rt.daemon = 0;
          RGBMatrix *matrix = RGBMatrix::CreateFromOptions(SmallOptions(), rt);
          if (matrix == nullptr || geteuid() == 0) exit(3);
          DrawHalves(matrix);
          const bool shown = WaitRefreshes(3);
          delete matrix;
          exit(shown ? 0 : 4);
        },
        ::testing::ExitedWithCode(0), "");
    std::set<std::string> names;
    for (const std::string &dir : {pictures.path(), tmp.path()}) {
      DIR *d = opendir(dir.c_str());
      ASSERT_NE(d, nullptr);
      while (dirent *e = readdir(d)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..") names.insert(name);
      }
      closedir(d);
    }
    EXPECT_EQ(names, std::set<std::string>{"panel.png"});
  }
}

// Output files are opened before privileges are dropped: the picture keeps
// coming from a folder the user "daemon" may not write.
TEST(EmulatorOutputsTest, PictureKeepsComingAfterPrivilegesAreDropped) {
  if (geteuid() != 0 || getpwnam("daemon") == nullptr)
    GTEST_SKIP() << "needs root and the user daemon";
  TempDir dir;
  ASSERT_EQ(chmod(dir.path().c_str(), 0700), 0);
  const std::string png = dir.path() + "/panel.png";
  // The child draws and keeps running; this process watches the picture it
  // rewrites, so that no rewrite is cut short by the child's end.
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    const bool ready = [&]() {
      CHILD_EXPECT(internal::emulator::StartBoard("refresh=200,png=" + png));
      RGBMatrix::Options o = SmallOptions();
      RuntimeOptions rt;
      RGBMatrix *matrix = StartEmulatedMatrix(o, rt);
      CHILD_EXPECT(matrix != nullptr);
      // StartEmulatedMatrix keeps root; drop here as a program would.
      const passwd *daemon_user = getpwnam("daemon");
      CHILD_EXPECT(setresgid(daemon_user->pw_gid, daemon_user->pw_gid,
                             daemon_user->pw_gid) == 0);
      CHILD_EXPECT(setresuid(daemon_user->pw_uid, daemon_user->pw_uid,
                             daemon_user->pw_uid) == 0);
      CHILD_EXPECT(access(dir.path().c_str(), W_OK) != 0);
      DrawHalves(matrix);
      return true;
    }();
    if (!ready) _exit(1);
    sleep(60);  // Until this test has seen the picture.
    _exit(0);
  }
  Png p;
  bool seen = false;
  int status = 0;
  for (int waited_ms = 0; !seen && waited_ms < 30000; waited_ms += 50) {
    if (waitpid(child, &status, WNOHANG) == child) break;  // Set-up failed.
    seen = ReadPng(png, &p) && p.width == 32 && p.rgb[0] == 255 &&  // Red top,
           p.rgb[(15 * 32) * 3 + 2] == 255;                 // blue bottom.
    if (!seen) usleep(50 * 1000);
  }
  kill(child, SIGKILL);
  waitpid(child, &status, 0);
  EXPECT_TRUE(seen) << "no picture of red over blue in " << png;
}

// png=PATH writes each picture to a fresh file beside PATH: a link planted
// under the name of a temporary file is never written through.
TEST_F(PlantedOutputs, PictureIsWrittenToAFreshFileNotThroughALink) {
  const std::string png = shared_ + "/panel.png";
  const std::string victim = victim_;
  ASSERT_TRUE(AsUser("nobody", [&]() {
    return symlink(victim.c_str(), (png + ".tmp").c_str()) == 0;
  }));
  OnOwnBoard("refresh=200,png=" + png, [&](TestBoard &) {
    RGBMatrix *matrix = StartEmulatedMatrix(SmallOptions(), RuntimeOptions());
    CHILD_EXPECT(matrix != nullptr);
    DrawHalves(matrix);
    Png p;
    for (int i = 0; i < 300 && !(ReadPng(png, &p) && p.rgb[0] == 255); ++i)
      usleep(10 * 1000);
    CHILD_EXPECT(p.rgb.size() > 0 && p.rgb[0] == 255);
    delete matrix;
    return true;
  });
  EXPECT_EQ(Victim(), kSecret);
  struct stat st;
  ASSERT_EQ(lstat((png + ".tmp").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(stat(png.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  // Nothing left besides the picture and the planted link.
  DIR *d = opendir(shared_.c_str());
  ASSERT_NE(d, nullptr);
  std::set<std::string> names;
  while (const struct dirent *e = readdir(d)) names.insert(e->d_name);
  closedir(d);
  EXPECT_EQ(names, (std::set<std::string>{".", "..", "panel.png", "panel.png.tmp"}));
}

}  // namespace
}  // namespace rgb_matrix
