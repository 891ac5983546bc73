// The emulated board's pacing: refresh=HZ.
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

using testing_support::OnOwnBoard;
using testing_support::TestBoard;

using testing_support::SmallOptions;
using testing_support::StartEmulatedMatrix;
using testing_support::WaitRefreshes;

// refresh=HZ paces by sleeping: about HZ refreshes a second.
TEST(EmulatorOutputsTest, RefreshIsPaced) {
  // The board runs in a setup of its own with a target of 50 refreshes a second.
  OnOwnBoard("refresh=50", [](TestBoard &) {
    RGBMatrix *matrix = StartEmulatedMatrix(SmallOptions(), RuntimeOptions());
    CHILD_EXPECT(matrix != nullptr);
    // The first refresh has to be over before counting starts, so that start-up time does not eat
    // into the measured second.
    CHILD_EXPECT(WaitRefreshes(1));
    // The counter is cumulative, so the rate is the difference between two readings one second
    // apart.
    const uint64_t before = internal::emulator::CompletedRefreshes();
    usleep(1000 * 1000);
    const uint64_t refreshes = internal::emulator::CompletedRefreshes() - before;
    delete matrix;
    // About 50 is expected. The wide lower side leaves room for a busy machine, while the upper
    // limit of 60 still fails a board that ignores the setting and runs at the default of 100.
    if (refreshes < 25 || refreshes > 60) {
      fprintf(stderr, "%llu refreshes in a second\n", (unsigned long long)refreshes);
      return false;
    }
    return true;
  });
}

}  // namespace
}  // namespace rgb_matrix
