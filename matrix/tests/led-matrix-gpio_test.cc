// The matrix with a GPIO attached, on the emulated board: user pins beside
// the panel, and a refresh that the program starts itself.
// test-label: thread
#include <gtest/gtest.h>
#include <unistd.h>

#include "testing/emulated-matrix.h"
#include "testing/station-panel.h"
#include "testing/test-board.h"

namespace rgb_matrix {
namespace {

using testing_support::StationOptions;

using testing_support::TestBoard;

using testing_support::InChild;
using testing_support::StartEmulatedMatrix;
using testing_support::WaitRefreshes;

constexpr uint64_t Pin(int n) { return uint64_t{1} << n; }

RGBMatrix *StationMatrix(bool start_refresh) {
  TestBoard board("refresh=200");
  if (!board.ok()) return nullptr;
  return StartEmulatedMatrix(StationOptions(), RuntimeOptions(),
                             start_refresh);
}

TEST(MatrixUserPins, OnlyFreePinsAreGrantedAndWritten) {
  InChild([]() {
    RGBMatrix *m = StationMatrix(false);
    CHILD_EXPECT(m != nullptr);
    // 17 is the panel's clock; 40 is beyond the 32 pins.
    CHILD_EXPECT(m->RequestOutputs(Pin(5) | Pin(6) | Pin(17) | Pin(40)) ==
                 (Pin(5) | Pin(6)));
    CHILD_EXPECT(m->RequestInputs(Pin(6) | Pin(12) | Pin(40)) == Pin(12));

    const gpio_bits_t display = internal::emulator::PinLevels() & (1u << 17);
    m->OutputGPIO(Pin(5) | Pin(17) | Pin(40));
    gpio_bits_t levels = internal::emulator::PinLevels();
    CHILD_EXPECT((levels & (1u << 5)) != 0);
    CHILD_EXPECT((levels & (1u << 6)) == 0);
    CHILD_EXPECT((levels & (1u << 17)) == display);  // not the program's pin
    m->OutputGPIO(Pin(6));
    levels = internal::emulator::PinLevels();
    CHILD_EXPECT((levels & (1u << 5)) == 0);
    CHILD_EXPECT((levels & (1u << 6)) != 0);
    // Without a refresh there is nothing to wait for.
    CHILD_EXPECT(m->AwaitInputChange(1000) == 0);
    delete m;
    return true;
  });
}

TEST(MatrixRefreshStart, ProgramStartsTheRefreshLater) {
  InChild([]() {
    RGBMatrix *m = StationMatrix(false);
    CHILD_EXPECT(m != nullptr);
    FrameCanvas *offscreen = m->CreateFrameCanvas();
    CHILD_EXPECT(m->SwapOnVSync(offscreen) == nullptr);  // no refresh yet
    usleep(50 * 1000);
    CHILD_EXPECT(internal::emulator::CompletedRefreshes() == 0);

    CHILD_EXPECT(m->StartRefresh());
    CHILD_EXPECT(m->StartRefresh());  // once only
    CHILD_EXPECT(WaitRefreshes(1));
    // The frame on display is still the matrix's own first one.
    FrameCanvas *previous = m->SwapOnVSync(offscreen);
    CHILD_EXPECT(previous != nullptr && previous != offscreen);
    CHILD_EXPECT(m->SwapOnVSync(previous, 0) == offscreen);
    delete m;
    return true;
  });
}

}  // namespace
}  // namespace rgb_matrix
