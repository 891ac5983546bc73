// Starting the emulated board: settings that fail the matrix, a wrong row
// scheme, roots that are refused. Every case has a board of its own (a child).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/vfs.h>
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

using testing_support::StartEmulatedMatrix;
using testing_support::WaitRefreshes;

TEST(EmulatorStartTest, InvalidSettingsFailTheMatrixWithTheReason) {
  EXPECT_EXIT(
      {
        setenv("RGB_MATRIX_EMULATOR", "board=pi3,colour=red", 1);
        // What it says goes to a file first, then to the death test's stderr.
        FILE *said_file = tmpfile();
        const int death_test_stderr = dup(2);
        if (!said_file || dup2(fileno(said_file), 2) < 0) exit(2);
        RGBMatrix::Options o;
        RuntimeOptions rt;  // Its defaults ask for the board's model.
        rt.drop_privileges = 0;
        const bool failed = RGBMatrix::CreateFromOptions(o, rt) == nullptr;
        dup2(death_test_stderr, 2);
        std::string said(4096, '\0');
        said.resize(pread(fileno(said_file), &said[0], said.size(), 0));
        fputs(said.c_str(), stderr);
        // The reason alone: no board detection runs on the board that failed.
        exit(failed && said.find("Could not determine Pi model") == std::string::npos &&
                     said.find("Failed to read revision") == std::string::npos
                 ? 0
                 : 1);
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

// root= naming the host's own /proc or /sys is refused before anything is
// read or written there.
TEST(EmulatorStartTest, RootWhoseProcOrSysIsTheKernelsIsRefused) {
  const testing_support::TempDir scratch;
  const std::string dir = scratch.path();
  ASSERT_FALSE(dir.empty());
  const std::string proc_link = dir + "/proc-link", sys_link = dir + "/sys-link";
  ASSERT_EQ(mkdir(proc_link.c_str(), 0755), 0);
  ASSERT_EQ(symlink("/proc", (proc_link + "/proc").c_str()), 0);
  ASSERT_EQ(mkdir(sys_link.c_str(), 0755), 0);
  ASSERT_EQ(symlink("/sys", (sys_link + "/sys").c_str()), 0);
  const struct {
    std::string root, kernel_dir;
    const char *host_dir;  // The kernel's directory the case relies on.
    long magic;
  } kRefused[] = {{"/", "//proc", "/proc", 0x9fa0},
                  {proc_link, proc_link + "/proc", "/proc", 0x9fa0},
                  {sys_link, sys_link + "/sys", "/sys", 0x62656572}};
  std::string skipped;
  // Under qemu-user the sysroot's own empty /proc stands in for the host's
  // at "/proc": only the roots that reach the kernel's through a link show.
  const bool under_qemu = getenv("STATION_RUN_PREFIX") &&
                          *getenv("STATION_RUN_PREFIX");
  for (const auto &c : kRefused) {
    if (under_qemu && c.root == "/") continue;
    // A minimal root may have no procfs or sysfs mounted: a link to it
    // reaches no kernel's files, and nothing is there to refuse.
    struct statfs fs;
    if (statfs(c.host_dir, &fs) != 0 || static_cast<long>(fs.f_type) != c.magic) {
      skipped += " " + c.root + " (" + c.host_dir + " is not the kernel's here)";
      continue;
    }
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
  if (!skipped.empty()) GTEST_SKIP() << "cases skipped:" << skipped;
}

}  // namespace
}  // namespace rgb_matrix
