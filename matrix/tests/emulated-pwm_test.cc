// The emulated PWM block, clocked by the emulated clock manager. The case has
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
using internal::emulator::kAccessNanos;

// The PWM block produces the output-enable pulse on GPIO 18 from the FIFO:
// range ticks of divider x 2 ns (PLLD 500 MHz), active low with POLA1.
TEST(EmulatedBlocksTest, PwmFifoPulsesGpio18ForRangeTicks) {
  OnOwnBoard("", [](TestBoard &) {
    volatile uint32_t *gpio = mmap_bcm_register(0x200000);
    volatile uint32_t *pwm = mmap_bcm_register(0x20C000);
    volatile uint32_t *clk = mmap_bcm_register(0x101000);
    CHILD_EXPECT(gpio && pwm && clk);
    StoreRegister(gpio + 1, 2u << 24);  // GPIO 18: alternate function 5.
    StoreRegister(pwm + 0, 0x70);
    StoreRegister(clk + 0xA0 / 4, 0x5A000006);
    StoreRegister(clk + 0xA4 / 4, 0x5A000000 | (32 << 12));
    StoreRegister(clk + 0xA0 / 4, 0x5A000016);
    CHILD_EXPECT(internal::emulator::PinLevels() & (1u << 18));  // Idle: dark.
    StoreRegister(pwm + 0x10 / 4, 16);
    for (uint32_t word : {16u, 0u, 0u}) StoreRegister(pwm + 0x18 / 4, word);
    StoreRegister(pwm + 0, 0x31);
    const uint64_t start = internal::emulator::VirtualNanos() - kAccessNanos;
    CHILD_EXPECT(!(internal::emulator::PinLevels() & (1u << 18)));
    uint64_t lit_until = 0;
    while (!(LoadRegister(pwm + 1) & 2)) {  // Until EMPT1.
      if (!(internal::emulator::PinLevels() & (1u << 18)))
        lit_until = internal::emulator::VirtualNanos();
    }
    // 16 ticks of 64 ns, then two idle words: EMPT1 as the second starts.
    const uint64_t pulse = 16 * 64;
    CHILD_EXPECT(lit_until >= start + pulse - 2 * kAccessNanos);
    CHILD_EXPECT(lit_until < start + pulse);
    CHILD_EXPECT(internal::emulator::VirtualNanos() >= start + 2 * pulse);
    CHILD_EXPECT(internal::emulator::VirtualNanos() < start + 2 * pulse + 4 * kAccessNanos);
    // A store without the clock manager's password changes nothing.
    StoreRegister(clk + 0xA4 / 4, 5 << 12);
    CHILD_EXPECT(LoadRegister(clk + 0xA4 / 4) == (32u << 12));
    return true;
  });
}

}  // namespace
}  // namespace rgb_matrix
