// The emulated Raspberry Pi 5: its RP1 GPIO window with the register
// aliases, the set-up that makes a pin a driven output, posted stores and
// the reads that wait for them. Each case has a board of its own (a child).
#include <gtest/gtest.h>

#include "register-access.h"
#include "testing/emulated-matrix.h"
#include "testing/test-board.h"

namespace rgb_matrix {
namespace {

using testing_support::OnOwnBoard;
using testing_support::TestBoard;

using internal::LoadRegister;
using internal::StoreRegister;

// Word offsets in the window, from the register map (bytes / 4).
constexpr int kCtrl7 = (8 * 7 + 4) / 4;
constexpr int kPad7 = 0x20000 / 4 + 1 + 7;
constexpr int kOut = 0x10000 / 4;
constexpr int kOe = 0x10004 / 4;
constexpr int kIn = 0x10008 / 4;
constexpr int kXor = 0x1000 / 4, kSet = 0x2000 / 4, kClr = 0x3000 / 4;

volatile uint32_t *Window() {
  return internal::MapRegisterBlock(0);
}

TEST(EmulatedRp1Test, AliasesActOnTheBitsWrittenAsOnes) {
  OnOwnBoard("board=pi5", [](TestBoard &) {
    volatile uint32_t *w = Window();
    CHILD_EXPECT(w != nullptr);
    StoreRegister(w + kOut, 0xA);          // 1010
    StoreRegister(w + kOut + kXor, 0x6);   // 1100
    StoreRegister(w + kOut + kSet, 0x1);   // 1101
    StoreRegister(w + kOut + kClr, 0x8);   // 0101
    CHILD_EXPECT(LoadRegister(w + kOut) == 0x5);
    // The output-enable register has its own aliases.
    StoreRegister(w + kOe + kSet, 0x30);
    StoreRegister(w + kOe + kClr, 0x10);
    CHILD_EXPECT(LoadRegister(w + kOe) == 0x20);
    CHILD_EXPECT(LoadRegister(w + kOut) == 0x5);  // Untouched by them.
    return true;
  });
}

// Pin 7 set up with one step of the sheet's recipe left out or wrong: only
// the whole recipe drives the pin (the pad's pull-down holds it low else).
TEST(EmulatedRp1Test, OnlyAFullSetUpDrivesAPin) {
  OnOwnBoard("board=pi5", [](TestBoard &) {
    const struct {
      const char *what;
      uint32_t ctrl, pad, oe;
      bool driven;
    } kCases[] = {
        {"function 5, pad driving with input on, output enabled", 5, 0x40,
         1u << 7, true},
        {"reset function (none)", 0x1f, 0x40, 1u << 7, false},
        {"another function (3)", 3, 0x40, 1u << 7, false},
        {"pad output disabled", 5, 0xC0, 1u << 7, false},
        {"pad input left disabled", 5, 0x00, 1u << 7, false},
        {"output enable not set", 5, 0x40, 0, false},
        {"output override", 5 | (2u << 12), 0x40, 1u << 7, false},
        {"output-enable override", 5 | (3u << 14), 0x40, 1u << 7, false},
        {"other CTRL bits kept", 5 | (1u << 16), 0x40 | 0x30, 1u << 7, true},
    };
    volatile uint32_t *w = Window();
    CHILD_EXPECT(w != nullptr);
    bool ok = true;
    for (const auto &c : kCases) {
      StoreRegister(w + kCtrl7, c.ctrl);
      StoreRegister(w + kPad7, c.pad);
      StoreRegister(w + kOe, c.oe);
      StoreRegister(w + kOut + kSet, 1u << 7);
      LoadRegister(w + kIn);  // Every store has landed.
      const bool high = internal::emulator::PinLevels() & (1u << 7);
      StoreRegister(w + kOut + kClr, 1u << 7);
      LoadRegister(w + kIn);
      const bool low = !(internal::emulator::PinLevels() & (1u << 7));
      if ((high && low) != c.driven) {
        fprintf(stderr, "%s: driven %d, expected %d\n", c.what, high && low,
                c.driven);
        ok = false;
      }
    }
    return ok;
  });
}

// Stores land 25 ns apart, later than the CPU issues them (5 ns each); a
// read returns 0.4 us after the last has landed and shows all of them.
TEST(EmulatedRp1Test, StoresArePostedAndAReadWaitsForThem) {
  OnOwnBoard("board=pi5", [](TestBoard &) {
    volatile uint32_t *w = Window();
    CHILD_EXPECT(w != nullptr);
    StoreRegister(w + kCtrl7, 5);
    StoreRegister(w + kPad7, 0x40);
    StoreRegister(w + kOe + kSet, 1u << 7);
    LoadRegister(w + kIn);
    const uint64_t t0 = internal::emulator::VirtualNanos();
    StoreRegister(w + kOut + kClr, 1u << 7);
    for (int i = 0; i < 7; ++i) StoreRegister(w + kOut + kXor, 1u << 7);
    StoreRegister(w + kOut + kSet, 1u << 7);  // The ninth store.
    CHILD_EXPECT(internal::emulator::VirtualNanos() - t0 == 9 * 5);
    // Only the first (the clear) has landed, at t0 + 25: the pin is low.
    CHILD_EXPECT((internal::emulator::PinLevels() & (1u << 7)) == 0);
    CHILD_EXPECT((LoadRegister(w + kIn) & (1u << 7)) != 0);
    CHILD_EXPECT(internal::emulator::VirtualNanos() - t0 == 9 * 25 + 400);
    // With nothing in flight a read costs 0.4 us.
    LoadRegister(w + kOut);
    CHILD_EXPECT(internal::emulator::VirtualNanos() - t0 == 9 * 25 + 800);
    return true;
  });
}

// The inputs are read from the synchronised input register; a pin whose
// pad has its input disabled reads 0 there.
TEST(EmulatedRp1Test, InputsReadThroughTheInputRegister) {
  OnOwnBoard("board=pi5", [](TestBoard &) {
    volatile uint32_t *w = Window();
    CHILD_EXPECT(w != nullptr);
    StoreRegister(w + kCtrl7, 5);
    StoreRegister(w + kPad7, 0xC0);  // Input enabled, output disabled.
    internal::emulator::SetInputLevels(1u << 7);
    CHILD_EXPECT((LoadRegister(w + kIn) & (1u << 7)) != 0);
    StoreRegister(w + kPad7, 0x80);
    CHILD_EXPECT((LoadRegister(w + kIn) & (1u << 7)) == 0);
    return true;
  });
}

// No Pi 1-4 block on the Pi 5: nothing at the GPIO, timer, PWM or clock
// offsets.
TEST(EmulatedRp1Test, NoPiOneToFourBlocks) {
  OnOwnBoard("board=pi5", [](TestBoard &) {
    bool ok = true;
    for (off_t offset : {0x200000, 0x3000, 0x20C000, 0x101000}) {
      ok = ok && internal::MapRegisterBlock(offset) == nullptr;
    }
    return ok;
  });
}

}  // namespace
}  // namespace rgb_matrix
