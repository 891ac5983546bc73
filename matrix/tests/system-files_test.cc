// Where the library finds /proc, /sys and /dev: under the system root.
#include "system-files.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "testing/child-process.h"
#include "testing/test-board.h"

namespace rgb_matrix {
namespace {

using internal::SetSystemRoot;
using internal::SystemPath;
using internal::SystemRoot;
using testing_support::OnOwnBoard;
using testing_support::TestBoard;

// The emulated board brings its own root; nothing of the host is read.
// First: its child must start before this process chose a root.
TEST(SystemFiles, TheEmulatedBoardsRootIsTheDefault) {
  OnOwnBoard("", [](TestBoard &board) {
    CHILD_EXPECT(!board.root().empty());
    CHILD_EXPECT(SystemRoot() == board.root());
    CHILD_EXPECT(SystemPath("/proc/cpuinfo") == board.root() + "/proc/cpuinfo");
    return true;
  });
}

TEST(SystemFiles, TheRealRootUnlessTheBoardIsEmulated) {
  if (getenv("RGB_MATRIX_EMULATOR")) GTEST_SKIP() << "an emulated board";
  EXPECT_EQ(SystemRoot(), "");
  EXPECT_EQ(SystemPath("/proc/cpuinfo"), "/proc/cpuinfo");
}

TEST(SystemFiles, ARootPrefixesEveryPathUntilItIsCleared) {
  SetSystemRoot("/tmp/a-root");
  EXPECT_EQ(SystemPath("/proc/cpuinfo"), "/tmp/a-root/proc/cpuinfo");
  EXPECT_EQ(SystemPath("/dev/gpiomem"), "/tmp/a-root/dev/gpiomem");
  SetSystemRoot("");
  EXPECT_EQ(SystemPath("/sys/kernel"), "/sys/kernel");
}

}  // namespace
}  // namespace rgb_matrix
