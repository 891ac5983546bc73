// The panel's frames on the emulated board: a picture painted on the spare
// frame lights only once shown, the spare frame takes the shown picture, and
// the matrix's Clear() still darkens the panel.
#include "panel-frames.h"

#include <gtest/gtest.h>
#include <stdio.h>

#include <memory>
#include <vector>

#include "emulator/emulated-board.h"
#include "led-matrix.h"
#include "testing/test-board.h"

namespace station {
namespace {

namespace emulator = rgb_matrix::internal::emulator;

bool WaitRefreshes(int count) {
  const uint64_t target = emulator::CompletedRefreshes() + count;
  while (emulator::CompletedRefreshes() < target) {
    if (!emulator::WaitForRefreshes(emulator::CompletedRefreshes(), 20000)) {
      fprintf(stderr, "no refresh within 20 s\n");
      return false;
    }
  }
  return true;
}

// The panel's LED at (x, y) after two more refreshes, as "dark", "red",
// "green" or "other".
std::string Led(int x, int y) {
  if (!WaitRefreshes(2)) return "no refresh";
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  if (!emulator::Picture(&width, &height, &rgb)) return "no picture";
  const uint8_t *p = &rgb[(y * width + x) * 3];
  if (p[0] == 0 && p[1] == 0 && p[2] == 0) return "dark";
  if (p[0] == 255 && p[1] == 0 && p[2] == 0) return "red";
  if (p[0] == 0 && p[1] == 255 && p[2] == 0) return "green";
  return "other";
}

#define CHILD_EXPECT_EQ(expected, actual)                                \
  do {                                                                   \
    const std::string got = (actual);                                    \
    if (got != (expected)) {                                             \
      fprintf(stderr, "%s:%d: %s is %s, not %s\n", __FILE__, __LINE__,   \
              #actual, got.c_str(), expected);                           \
      return false;                                                      \
    }                                                                    \
  } while (0)

TEST(MatrixFramesTest, PaintedOffThePanelShownWholeDarkAfterClear) {
  testing_support::OnOwnBoard("", [](testing_support::TestBoard &) {
    rgb_matrix::RGBMatrix::Options options;  // 32 x 32
    rgb_matrix::RuntimeOptions runtime;
    runtime.drop_privileges = 0;  // The test process keeps its user.
    runtime.daemon = 0;
    std::unique_ptr<rgb_matrix::RGBMatrix> matrix(
        rgb_matrix::RGBMatrix::CreateFromOptions(options, runtime));
    if (!matrix) return false;
    MatrixFrames frames(matrix.get());

    frames.Spare()->SetPixel(1, 1, 255, 0, 0);
    CHILD_EXPECT_EQ("dark", Led(1, 1));  // Not on the panel yet.
    frames.Show();
    CHILD_EXPECT_EQ("red", Led(1, 1));

    // The spare frame is the one shown before, dark; with the shown picture
    // copied in, one more LED is added to it.
    frames.CopyShown();
    frames.Spare()->SetPixel(2, 2, 0, 255, 0);
    frames.Show();
    CHILD_EXPECT_EQ("red", Led(1, 1));
    CHILD_EXPECT_EQ("green", Led(2, 2));
    frames.Spare()->Clear();
    CHILD_EXPECT_EQ("red", Led(1, 1));  // Painting the spare shows nothing.

    matrix->Clear();  // As the programs end.
    CHILD_EXPECT_EQ("dark", Led(1, 1));
    CHILD_EXPECT_EQ("dark", Led(2, 2));
    return true;
  });
}

}  // namespace
}  // namespace station
