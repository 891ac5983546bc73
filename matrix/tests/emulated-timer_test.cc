// The emulated system timer, and the step every register access takes. The
// case has a board of its own (a child).
#include <gtest/gtest.h>

#include "platform.h"
#include "register-access.h"
#include "register-mapping.h"
#include "testing/child-process.h"
#include "testing/test-board.h"

namespace rgb_matrix {
namespace {

using testing_support::OnOwnBoard;
using testing_support::TestBoard;

using internal::LoadRegister;
using internal::emulator::kAccessNanos;

TEST(EmulatedBlocksTest, EveryAccessTakesTheStepAndTheTimerCountsMicroseconds) {
  OnOwnBoard("", [](TestBoard &) {
    volatile uint32_t *timer = mmap_bcm_register(0x3000);
    CHILD_EXPECT(timer != nullptr);
    const uint64_t t0 = internal::emulator::VirtualNanos();
    const uint32_t first = LoadRegister(timer + 1);
    CHILD_EXPECT(internal::emulator::VirtualNanos() == t0 + kAccessNanos);
    internal::ThePlatform().Sleep(7000);  // Virtual time.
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

}  // namespace
}  // namespace rgb_matrix
