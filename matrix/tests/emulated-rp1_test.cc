// The emulated Raspberry Pi 5: its RP1 GPIO window with the register
// aliases, the set-up that makes a pin a driven output, posted stores and
// the reads that wait for them. Each case has a board of its own (a child).
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "framebuffer-internal.h"
#include "gpio.h"
#include "pin-pulser.h"
#include "register-access.h"
#include "row-address-setter.h"
#include "testing/child-process.h"
#include "testing/store-record.h"
#include "testing/temp-dir.h"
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

// Pin 7 set up with one step of the output set-up left out or wrong: only
// the whole set-up drives the pin (the pad's pull-down holds it low else).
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

// The frame goes out on the Pi 5 as on the Pi 3: the same values in the
// same order, each set-register store to the output register's SET alias
// and each clear-register store to its CLR alias, the slowdown's repeats
// included. (Pulses and row addresses are left out: the test's own.)
class NoPulses : public PinPulser {
 public:
  void SendPulse(int) override {}
};
class NoRows : public internal::RowAddressSetter {
 public:
  gpio_bits_t need_bits() const override { return 0; }
  void SetRowAddress(GPIO *, int) override {}
};

// "S value" or "C value" per store of one frame's output, to `path`.
bool WriteFrameStores(const std::string &board_name, const std::string &path) {
  TestBoard board("board=" + board_name);
  if (!board.ok()) return false;
  GPIO gpio;
  if (!gpio.Init(2)) return false;
  internal::Framebuffer::InitHardwareMapping("regular");
  NoRows rows;
  NoPulses pulses;
  internal::Framebuffer::SetOutputForTesting(&rows, &pulses);
  internal::PixelDesignatorMap *map = nullptr;
  internal::Framebuffer frame(16, 8, 2, 0, "RGB", false, &map);
  if (!frame.SetPWMBits(3)) return false;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 8; ++x) frame.SetPixel(x, y, x * 37, y * 8, x * y);
  // The registers from the boards' register maps: GPSET0 and GPCLR0, or
  // the SET and CLR aliases of SYS_RIO0's output register.
  const bool pi5 = board_name == "pi5";
  volatile uint32_t *const block = internal::MapRegisterBlock(pi5 ? 0 : 0x200000);
  volatile uint32_t *const set = block + (pi5 ? 0x12000 : 0x1C) / 4;
  volatile uint32_t *const clear = block + (pi5 ? 0x13000 : 0x28) / 4;
  std::ofstream out(path);
  {
    testing_support::StoreRecord record;
    frame.DumpToMatrix(&gpio, 0);
    for (const auto &a : record.accesses()) {
      if (!a.store) continue;
      const char *kind = a.reg == set ? "S" : a.reg == clear ? "C" : "?";
      out << kind << " " << a.value << "\n";
    }
  }
  internal::Framebuffer::SetOutputForTesting(nullptr, nullptr);
  delete map;
  return static_cast<bool>(out);
}

TEST(EmulatedRp1Test, FrameGoesOutAsOnThePi3) {
  testing_support::TempDir dir;
  std::string stores[2];
  const char *const boards[] = {"pi3", "pi5"};
  for (int b = 0; b < 2; ++b) {
    const std::string path = dir.path() + "/" + boards[b];
    testing_support::InChild(
        [&]() { return WriteFrameStores(boards[b], path); });
    stores[b] = testing_support::ReadFile(path);
  }
  EXPECT_EQ(stores[0].find('?'), std::string::npos);
  // 8 double rows x 3 planes, 8 columns each: at least a clock pair per
  // column, each stored three times at slowdown 2.
  EXPECT_GE(std::count(stores[0].begin(), stores[0].end(), '\n'),
            8 * 3 * 8 * 2 * 3);
  EXPECT_TRUE(stores[1] == stores[0]) << "pi5 stores differ from pi3's";
}

}  // namespace
}  // namespace rgb_matrix
