// The refresh thread on the emulated board: frame swaps at refresh
// multiples, waiting for input pins, and the dark panel after the matrix is
// deleted.
// test-label: thread
#include <gtest/gtest.h>
#include <unistd.h>

#include <thread>

#include "testing/emulated-matrix.h"
#include "testing/test-board.h"

namespace rgb_matrix {
namespace {

using testing_support::TestBoard;

using testing_support::InChild;
using testing_support::StartEmulatedMatrix;
using testing_support::WaitRefreshes;

RGBMatrix *SmallMatrix(const char *settings, bool start_refresh = true) {
  TestBoard board(settings);
  if (!board.ok()) return nullptr;
  RGBMatrix::Options o;
  o.rows = 16;
  o.pwm_bits = 1;
  return StartEmulatedMatrix(o, RuntimeOptions(), start_refresh);
}

// Red of the panel's top left LED in the last refresh.
int TopLeftRed() {
  int w, h;
  std::vector<uint8_t> rgb;
  return internal::emulator::Picture(&w, &h, &rgb) ? rgb[0] : -1;
}

TEST(EmulatedRefreshTest, DeletingTheMatrixStopsTheRefreshAndDarkensThePanel) {
  InChild([]() {
    RGBMatrix *matrix = SmallMatrix("refresh=200");
    CHILD_EXPECT(matrix != nullptr);
    // Drawn off screen: the frame on display is read without a lock.
    FrameCanvas *red = matrix->CreateFrameCanvas();
    red->Fill(255, 0, 0);
    matrix->SwapOnVSync(red);
    CHILD_EXPECT(WaitRefreshes(2));
    CHILD_EXPECT(TopLeftRed() == 255);
    delete matrix;
    const uint64_t after_delete = internal::emulator::CompletedRefreshes();
    usleep(100 * 1000);
    CHILD_EXPECT(internal::emulator::CompletedRefreshes() == after_delete);
    // The last, dark frame comes without a refresh boundary.
    internal::emulator::CompleteLastRefresh();
    int w, h;
    std::vector<uint8_t> rgb;
    CHILD_EXPECT(internal::emulator::Picture(&w, &h, &rgb));
    for (uint8_t v : rgb) CHILD_EXPECT(v == 0);
    return true;
  });
}

TEST(EmulatedRefreshTest, SwapOnVSyncWaitsForTheFrameMultiple) {
  InChild([]() {
    // Slow enough that a late wake-up of this thread rarely costs a refresh.
    RGBMatrix *matrix = SmallMatrix("refresh=100");
    CHILD_EXPECT(matrix != nullptr);
    FrameCanvas *offscreen = matrix->CreateFrameCanvas();
    for (unsigned multiple : {1u, 3u}) {
      const uint64_t before = internal::emulator::CompletedRefreshes();
      for (int i = 0; i < 4; ++i) {
        offscreen->Fill(i % 2 ? 255 : 0, 0, 0);
        offscreen = matrix->SwapOnVSync(offscreen, multiple);
      }
      const int64_t refreshes = internal::emulator::CompletedRefreshes() - before;
      // The panel finishes a refresh a little after its swap point, and this
      // thread may wake late; the ranges of the two multiples stay apart.
      if (refreshes < 4 * int(multiple) - 2 || refreshes > 4 * int(multiple) + 3) {
        fprintf(stderr, "multiple %u: %lld refreshes for four swaps\n", multiple,
                static_cast<long long>(refreshes));
        return false;
      }
    }
    // The last frame handed over (red, i = 3) is what the panel shows.
    CHILD_EXPECT(WaitRefreshes(2));
    CHILD_EXPECT(TopLeftRed() == 255);
    delete matrix;
    return true;
  });
}

// The board column: the input pins of a Pi 1-4 (level register) and of the
// Pi 5 (the RP1's input register, pads with their input enabled).
class EmulatedInputTest : public ::testing::TestWithParam<const char *> {};

TEST_P(EmulatedInputTest, AwaitInputChangeSeesEmulatedInputPins) {
  InChild([]() {
    // Pins are set up before the refresh starts.
    const std::string settings = std::string("refresh=500,board=") + GetParam();
    RGBMatrix *matrix = SmallMatrix(settings.c_str(), false);
    CHILD_EXPECT(matrix != nullptr);
    // Pins 5 and 6 are free with one chain on the "regular" mapping.
    const uint64_t granted = matrix->RequestInputs((1u << 5) | (1u << 6));
    CHILD_EXPECT(granted == ((1u << 5) | (1u << 6)));
    CHILD_EXPECT(matrix->StartRefresh());
    CHILD_EXPECT(matrix->AwaitInputChange(0) == 0);
    std::thread button([]() {
      usleep(50 * 1000);
      // Pin 20 is no input: never reported.
      internal::emulator::SetInputLevels((1u << 5) | (1u << 20));
    });
    const uint64_t seen = matrix->AwaitInputChange(5000);
    button.join();
    CHILD_EXPECT(seen == (1u << 5));
    // No change: the time-out returns the current inputs.
    CHILD_EXPECT(matrix->AwaitInputChange(30) == (1u << 5));
    delete matrix;
    return true;
  });
}

INSTANTIATE_TEST_SUITE_P(Boards, EmulatedInputTest,
                         ::testing::Values("pi3", "pi5"),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                           return std::string(info.param);
                         });

}  // namespace
}  // namespace rgb_matrix
