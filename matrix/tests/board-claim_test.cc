// One matrix per board at a time: a second live matrix of the process, or a
// matrix of another process on the same board, is refused with a message;
// once the first is deleted a new matrix works as the first did.
#include "board-claim.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "emulator/board-root.h"
#include "testing/emulated-matrix.h"
#include "testing/output-fixtures.h"
#include "testing/plain-registers.h"
#include "testing/test-board.h"
#include "testing/temp-dir.h"

namespace rgb_matrix {
namespace {

using testing_support::OnOwnBoard;
using testing_support::TestBoard;
using testing_support::DrawHalves;
using testing_support::SmallOptions;
using testing_support::StartEmulatedMatrix;
using testing_support::StderrOf;
using testing_support::WaitRefreshes;

// Red on the top half and blue below on the panel: the matrix drives it.
bool ShowsHalves(RGBMatrix *matrix) {
  DrawHalves(matrix);
  CHILD_EXPECT(WaitRefreshes(3));
  int w, h;
  std::vector<uint8_t> rgb;
  CHILD_EXPECT(internal::emulator::Picture(&w, &h, &rgb));
  CHILD_EXPECT(w == 32 && h == 16);
  CHILD_EXPECT(rgb[0] == 255 && rgb[2] == 0);
  const size_t bottom = (static_cast<size_t>(15) * w + 31) * 3;
  CHILD_EXPECT(rgb[bottom] == 0 && rgb[bottom + 2] == 255);
  return true;
}

TEST(BoardClaim, ASecondLiveMatrixIsRefusedAndOneMadeAfterTheFirstWorks) {
  OnOwnBoard("", [](TestBoard &) {
    RGBMatrix *first = StartEmulatedMatrix(SmallOptions(), RuntimeOptions());
    CHILD_EXPECT(first != nullptr);
    RGBMatrix *second = nullptr;
    const std::string said = StderrOf(
        [&] { second = StartEmulatedMatrix(SmallOptions(), RuntimeOptions()); });
    CHILD_EXPECT(second == nullptr);
    CHILD_EXPECT(said.find("A matrix of this program drives the panel "
                           "already: one matrix per board at a time") !=
                 std::string::npos);
    CHILD_EXPECT(ShowsHalves(first));  // The refusal left the first alone.
    delete first;
    RGBMatrix *later = StartEmulatedMatrix(SmallOptions(), RuntimeOptions());
    CHILD_EXPECT(later != nullptr);
    CHILD_EXPECT(ShowsHalves(later));
    delete later;
    return true;
  });
}

// Two processes on one board: the emulated boards of a shared root=.
TEST(BoardClaim, AnotherProgramOnTheBoardIsRefusedUntilTheFirstEnds) {
  const testing_support::TempDir scratch;
  const std::string root = scratch.path();
  ASSERT_FALSE(root.empty());
  std::string error;
  ASSERT_TRUE(internal::emulator::MakeBoardRoot(root, "pi3", &error)) << error;
  int ready[2], done[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(done), 0);
  fflush(nullptr);
  const pid_t first = fork();
  ASSERT_GE(first, 0);
  if (first == 0) {
    TestBoard board("root=" + root);
    RGBMatrix *matrix =
        board.ok() ? StartEmulatedMatrix(SmallOptions(), RuntimeOptions()) : nullptr;
    const char state = matrix ? 'y' : 'n';
    char go;
    if (write(ready[1], &state, 1) != 1 || read(done[0], &go, 1) != 1) _exit(2);
    delete matrix;
    _exit(matrix ? 0 : 1);
  }
  char state = 0;
  ASSERT_EQ(read(ready[0], &state, 1), 1);
  EXPECT_EQ(state, 'y');
  const std::string expected = "Another program drives the panel already (process " +
                               std::to_string(first) + " holds " + root +
                               "/run/brizel-matrix.lock): one matrix per board at a time.";
  OnOwnBoard("root=" + root, [&](TestBoard &) {
    RGBMatrix *second = nullptr;
    const std::string said = StderrOf(
        [&] { second = StartEmulatedMatrix(SmallOptions(), RuntimeOptions()); });
    if (said.find(expected) == std::string::npos) fprintf(stderr, "said: %s", said.c_str());
    CHILD_EXPECT(second == nullptr);
    CHILD_EXPECT(said.find(expected) != std::string::npos);
    return true;
  });
  ASSERT_EQ(write(done[1], "x", 1), 1);
  int status = 0;
  ASSERT_EQ(waitpid(first, &status, 0), first);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  OnOwnBoard("root=" + root, [](TestBoard &) {
    RGBMatrix *later = StartEmulatedMatrix(SmallOptions(), RuntimeOptions());
    CHILD_EXPECT(later != nullptr);
    CHILD_EXPECT(ShowsHalves(later));
    delete later;
    return true;
  });
}

}  // namespace
}  // namespace rgb_matrix
