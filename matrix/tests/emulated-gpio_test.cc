// The emulated GPIO block: outputs it drives, inputs it reads. The case has
// a board of its own (a child).
#include <gtest/gtest.h>

#include "register-access.h"
#include "register-mapping.h"
#include "testing/child-process.h"
#include "testing/test-board.h"

namespace rgb_matrix {
namespace {

using testing_support::OnOwnBoard;
using testing_support::TestBoard;

using internal::LoadRegister;
using internal::StoreRegister;

TEST(EmulatedBlocksTest, GpioDrivesOutputsAndReadsInputs) {
  OnOwnBoard("", [](TestBoard &) {
    volatile uint32_t *gpio = mmap_bcm_register(0x200000);
    CHILD_EXPECT(gpio != nullptr);
    StoreRegister(gpio + 0, 1u << 15);  // GPIO 5 output; 0..4, 6..9 inputs.
    StoreRegister(gpio + 0x1C / 4, (1u << 5) | (1u << 6));
    CHILD_EXPECT(internal::emulator::PinLevels() == (1u << 5));
    internal::emulator::SetInputLevels((1u << 6) | (1u << 5));
    CHILD_EXPECT(LoadRegister(gpio + 0x34 / 4) == ((1u << 5) | (1u << 6)));
    StoreRegister(gpio + 0x28 / 4, 1u << 5);
    internal::emulator::SetInputLevels(0);
    CHILD_EXPECT(LoadRegister(gpio + 0x34 / 4) == 0);
    // An input pin does not show the output latch.
    StoreRegister(gpio + 0, 0);
    StoreRegister(gpio + 0x1C / 4, 1u << 5);
    CHILD_EXPECT(LoadRegister(gpio + 0x34 / 4) == 0);
    return true;
  });
}

}  // namespace
}  // namespace rgb_matrix
