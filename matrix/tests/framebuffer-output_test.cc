// Frame output, pin set-up and panel chip configuration, decoded from the
// register stores on plain memory as a panel would see them.
#include <gtest/gtest.h>
#include <string.h>

#include <memory>
#include <string>

#include "framebuffer-internal.h"
#include "gpio.h"
#include "pin-pulser.h"
#include "row-address-setter.h"
#include "testing/plain-registers.h"

namespace rgb_matrix {
namespace internal {
namespace {

using testing_support::Access;
using testing_support::AccessRecorder;
using testing_support::PinLevels;
using testing_support::PlainRegisters;
using testing_support::StderrOf;
using testing_support::TestRoot;

// Timeline tags for events that are not register stores.
volatile uint32_t pulse_tag, wait_tag, row_tag;

class MarkingPulser : public PinPulser {
 public:
  explicit MarkingPulser(AccessRecorder **rec) : rec_(rec) {}
  void SendPulse(int plane) override { (*rec_)->Mark(&pulse_tag, plane); }
  void WaitPulseFinished() override { (*rec_)->Mark(&wait_tag, 0); }

 private:
  AccessRecorder **rec_;
};

class MarkingRowSetter : public RowAddressSetter {
 public:
  explicit MarkingRowSetter(AccessRecorder **rec) : rec_(rec) {}
  gpio_bits_t need_bits() const override { return 0; }
  void SetRowAddress(GPIO *, int row) override { (*rec_)->Mark(&row_tag, row); }

 private:
  AccessRecorder **rec_;
};

gpio_bits_t Chain(const HardwareMapping &h, int k) {
  const gpio_bits_t *p = &h.p0_r1;  // Six fields per chain, in order.
  gpio_bits_t bits = 0;
  for (int i = 0; i < 6; ++i) bits |= p[6 * k + i];
  return bits;
}

// One plane of one double row as the panel received it.
struct Shown {
  int row;
  int plane;
  std::vector<uint32_t> columns;  // Colour pins at each clock edge.
};

// Decodes the timeline the way a panel sees it: colour pins taken at each
// rising clock edge, latched on strobe, lit by the pulse. Checks that the
// row address and the latch only change while no light is on.
std::vector<Shown> Decode(PlainRegisters *regs, const HardwareMapping &h,
                          const std::vector<Access> &timeline) {
  PinLevels levels(regs);
  const gpio_bits_t colours = Chain(h, 0) | Chain(h, 1) | Chain(h, 2);
  std::vector<uint32_t> shifted, latched;
  int row = -1;
  bool lit = false;
  std::vector<Shown> shown;
  for (const Access &a : timeline) {
    if (a.reg == &pulse_tag) {
      EXPECT_FALSE(lit) << "pulse while lit";
      shown.push_back({row, static_cast<int>(a.value), latched});
      lit = true;
    } else if (a.reg == &wait_tag) {
      lit = false;
    } else if (a.reg == &row_tag) {
      EXPECT_FALSE(lit) << "row changed while lit";
      row = a.value;
    } else {
      const bool clock_was = levels.high(h.clock);
      const bool strobe_was = levels.high(h.strobe);
      levels.Apply(a);
      if (!clock_was && levels.high(h.clock)) {
        shifted.push_back(levels.levels() & colours);
      }
      if (!strobe_was && levels.high(h.strobe)) {
        EXPECT_FALSE(lit) << "latched while lit";
        latched = shifted;
        shifted.clear();
      }
    }
  }
  return shown;
}

class FrameOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gpio_.Init(0));
    Framebuffer::SetOutputForTesting(&row_setter_, &pulser_);
  }
  void TearDown() override { Framebuffer::SetOutputForTesting(NULL, NULL); }

  std::vector<Access> Dump(Framebuffer *frame, int low_bit) {
    AccessRecorder rec;
    current_ = &rec;
    frame->DumpToMatrix(&gpio_, low_bit);
    current_ = nullptr;
    return rec.accesses();
  }

  TestRoot root_;
  PlainRegisters regs_;
  GPIO gpio_;
  AccessRecorder *current_ = nullptr;
  MarkingPulser pulser_{&current_};
  MarkingRowSetter row_setter_{&current_};
};

struct OutputCase {
  const char *name;
  int rows;
  int parallel;
  int scan_mode;
  int pwm_bits;
  int low_bit;
  std::vector<int> row_order;
  int first_plane;
};

void PrintTo(const OutputCase &c, std::ostream *os) { *os << c.name; }

class FrameOutputOrderTest : public FrameOutputTest,
                             public ::testing::WithParamInterface<OutputCase> {
};

// Every double row in scan order, each plane from the first shown one up:
// the panel latches exactly the frame's words of that plane.
TEST_P(FrameOutputOrderTest, ShiftsLatchesAndLightsEachPlane) {
  const OutputCase c = GetParam();
  Framebuffer::InitHardwareMapping("regular");
  const HardwareMapping &h = *Framebuffer::hardware_mapping();
  constexpr int kColumns = 5;
  PixelDesignatorMap *map = nullptr;
  Framebuffer frame(c.rows, kColumns, c.parallel, c.scan_mode, "RGB", false,
                    &map);
  ASSERT_TRUE(frame.SetPWMBits(c.pwm_bits));
  // Words with colour bits of all three chains, different everywhere.
  const gpio_bits_t all_colours = Chain(h, 0) | Chain(h, 1) | Chain(h, 2);
  std::vector<uint32_t> words(frame.buffer_size() / 4);
  for (size_t i = 0; i < words.size(); ++i) {
    words[i] = static_cast<uint32_t>((i + 1) * 2654435761u) & all_colours;
  }
  ASSERT_TRUE(frame.Deserialize(reinterpret_cast<const char *>(words.data()),
                                frame.buffer_size()));

  const std::vector<Shown> shown = Decode(&regs_, h, Dump(&frame, c.low_bit));

  gpio_bits_t used_colours = 0;
  for (int k = 0; k < c.parallel; ++k) used_colours |= Chain(h, k);
  size_t i = 0;
  for (const int row : c.row_order) {
    for (int plane = c.first_plane; plane < kBitPlanes; ++plane, ++i) {
      ASSERT_LT(i, shown.size());
      EXPECT_EQ(shown[i].row, row);
      EXPECT_EQ(shown[i].plane, plane);
      std::vector<uint32_t> expected;
      for (int col = 0; col < kColumns; ++col) {
        expected.push_back(words[(row * kBitPlanes + plane) * kColumns + col] &
                           used_colours);
      }
      EXPECT_EQ(shown[i].columns, expected) << "row " << row << " plane "
                                            << plane;
    }
  }
  EXPECT_EQ(shown.size(), i);
  delete map;
}

INSTANTIATE_TEST_SUITE_P(
    Frames, FrameOutputOrderTest,
    ::testing::Values(
        OutputCase{"Progressive", 16, 1, 0, 11, 0, {0, 1, 2, 3, 4, 5, 6, 7}, 0},
        OutputCase{"InterlacedFive", 10, 1, 1, 11, 0, {0, 2, 4, 1, 3}, 0},
        OutputCase{"InterlacedEight", 16, 1, 1, 11, 0,
                   {0, 2, 4, 6, 1, 3, 5, 7}, 0},
        OutputCase{"OtherScanModeIsProgressive", 8, 1, 2, 11, 0,
                   {0, 1, 2, 3}, 0},
        OutputCase{"OnePwmBit", 8, 1, 0, 1, 0, {0, 1, 2, 3}, 10},
        OutputCase{"LowBitTwo", 8, 1, 0, 11, 2, {0, 1, 2, 3}, 2},
        OutputCase{"PwmBitsWinOverLowBit", 8, 1, 0, 3, 2, {0, 1, 2, 3}, 8},
        OutputCase{"ThreeChains", 8, 3, 0, 11, 0, {0, 1, 2, 3}, 0},
        OutputCase{"TwoChains", 8, 2, 0, 2, 0, {0, 1, 2, 3}, 9}),
    [](const ::testing::TestParamInfo<OutputCase> &info) {
      return std::string(info.param.name);
    });

// Per plane: wait for the previous light before the row and latch change;
// shifting ends with clock and data low. A dark frame is output in full.
TEST_F(FrameOutputTest, DarkFrameStillLatchesAndPulsesEveryPlane) {
  Framebuffer::InitHardwareMapping("regular");
  const HardwareMapping &h = *Framebuffer::hardware_mapping();
  PixelDesignatorMap *map = nullptr;
  Framebuffer frame(8, 3, 1, 0, "RGB", false, &map);
  frame.Clear();
  const auto timeline = Dump(&frame, 0);
  int pulses = 0, waits = 0, strobes = 0;
  PinLevels levels(&regs_);
  for (size_t i = 0; i < timeline.size(); ++i) {
    const Access &a = timeline[i];
    if (a.reg == &pulse_tag) ++pulses;
    if (a.reg == &wait_tag) {
      ++waits;
      // Clock and colour lines are low when the previous light ends.
      EXPECT_TRUE(levels.low(h.clock | Chain(h, 0)));
      ASSERT_LT(i + 1, timeline.size());
      EXPECT_EQ(timeline[i + 1].reg, &row_tag);
    }
    levels.Apply(a);
    strobes += a.reg == regs_.gpset() && a.value == h.strobe;
  }
  EXPECT_EQ(pulses, 4 * 11);
  EXPECT_EQ(waits, 4 * 11);
  EXPECT_EQ(strobes, 4 * 11);
  EXPECT_EQ(timeline.back().reg, &pulse_tag);  // The last light still runs.
  delete map;
}

// Pin set-up, on-time table and pulse generator on the registers: once per
// process, so each case resets the set-up first.
class InitGpioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    regs_.pwm[0x04 / 4] = 1u << 1;  // STA: the FIFO is empty.
    Framebuffer::SetOutputForTesting(NULL, NULL);
  }
  void TearDown() override { Framebuffer::SetOutputForTesting(NULL, NULL); }
  TestRoot root_;
  PlainRegisters regs_;
};

TEST_F(InitGpioTest, ReservesExactlyTheUsedPins) {
  const struct {
    const char *mapping;
    int rows;
    int parallel;
    int row_type;
    std::vector<int> pins;
  } cases[] = {
      // regular: OE 18, clock 17, strobe 4, chain 0 colours, A..E by rows.
      {"regular", 16, 1, 0, {18, 17, 4, 11, 27, 7, 8, 9, 10, 22, 23, 24}},
      {"regular", 64, 2, 0, {18, 17, 4, 11, 27, 7, 8, 9, 10, 12, 5, 6, 19, 13,
                             20, 22, 23, 24, 25, 15}},
      {"brizel_pinout", 64, 1, 3, {18, 17, 26, 11, 27, 7, 21, 19, 10, 22, 24}},
      {"regular", 32, 1, 1, {18, 17, 4, 11, 27, 7, 8, 9, 10, 22, 23}},
      {"regular", 32, 1, 4, {18, 17, 4, 11, 27, 7, 8, 9, 10, 22, 23, 24, 25}},
  };
  for (const auto &c : cases) {
    memset(regs_.gpio, 0, sizeof(regs_.gpio));
    Framebuffer::SetOutputForTesting(NULL, NULL);
    Framebuffer::InitHardwareMapping(c.mapping);
    GPIO gpio;
    ASSERT_TRUE(gpio.Init(1));
    StderrOf([&]() {
      Framebuffer::InitGPIO(&gpio, c.rows, c.parallel, false, 130, 0,
                            c.row_type);
    });
    gpio_bits_t expected = 0;
    for (int p : c.pins) expected |= 1u << p;
    for (int pin = 0; pin < 32; ++pin) {
      EXPECT_EQ(regs_.Function(pin), (expected >> pin) & 1)
          << c.mapping << " rows " << c.rows << " type " << c.row_type
          << " pin " << pin;
    }
  }
}

TEST_F(InitGpioTest, PinAlreadyTakenIsFatal) {
  Framebuffer::InitHardwareMapping("regular");
  GPIO gpio;
  ASSERT_TRUE(gpio.Init(1));
  gpio.RequestInputs(1u << 17);  // The clock pin.
  EXPECT_DEATH(Framebuffer::InitGPIO(&gpio, 32, 1, false, 130, 0, 0),
               "result == all_used_bits");
}

// The on-time table as the hardware generator plays it: pulse length in
// PWM ticks of divider x 2 ns per plane.
TEST_F(InitGpioTest, OnTimesDoubleAboveTheDitherBits) {
  const struct {
    int lsb_ns;
    int dither;
    std::vector<uint32_t> ticks;
  } cases[] = {
      {130, 0, {2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048}},
      {130, 2, {2, 2, 2, 4, 8, 16, 32, 64, 128, 256, 512}},
      {300, 1, {2, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024}},
  };
  for (const auto &c : cases) {
    Framebuffer::SetOutputForTesting(NULL, NULL);
    Framebuffer::InitHardwareMapping("regular");
    GPIO gpio;
    ASSERT_TRUE(gpio.Init(0));
    AccessRecorder rec;
    StderrOf([&]() {
      Framebuffer::InitGPIO(&gpio, 8, 1, true, c.lsb_ns, c.dither, 0);
    });
    PixelDesignatorMap *map = nullptr;
    Framebuffer frame(8, 2, 1, 0, "RGB", false, &map);
    rec.Clear();
    frame.DumpToMatrix(&gpio, 0);
    // The ticks of each pulse: the range register times the FIFO words.
    std::vector<uint32_t> ticks;
    uint32_t range = 0, pulse = 0;
    for (const Access &a : rec.accesses()) {
      if (!a.store) continue;
      if (a.reg == regs_.pwm + 0x10 / 4) range = a.value;
      if (a.reg == regs_.pwm + 0x18 / 4 && a.value) pulse += range;
      if (a.reg == regs_.pwm && a.value == 0x31) {
        ticks.push_back(pulse);
        pulse = 0;
      }
    }
    ticks.resize(11);  // The first double row.
    EXPECT_EQ(ticks, c.ticks) << c.lsb_ns << " ns, dither " << c.dither;
    EXPECT_EQ(regs_.clk[0xA4 / 4], 0x5A000000u | ((c.lsb_ns / 4) << 12));
    delete map;
  }
}

TEST_F(InitGpioTest, SecondAttachKeepsTheFirstSetUp) {
  Framebuffer::InitHardwareMapping("regular");
  GPIO gpio;
  ASSERT_TRUE(gpio.Init(0));
  StderrOf([&]() { Framebuffer::InitGPIO(&gpio, 32, 1, true, 130, 0, 0); });
  RowAddressSetter *const setter = Framebuffer::row_setter();
  AccessRecorder rec;
  GPIO other;
  ASSERT_TRUE(other.Init(0));
  Framebuffer::InitGPIO(&other, 16, 1, false, 200, 1, 3);
  EXPECT_EQ(rec.StoreCount(), 0u);
  EXPECT_EQ(Framebuffer::row_setter(), setter);
}

// The driver chips' registers: a 16-bit pattern along the chain with strobe
// over its last clocks, as the chip receives them.
struct ChipRegister {
  std::string bits;  // Data at each clock.
  int strobe_clocks;
  bool a_high;       // Address line A high at every clock.
};

std::vector<ChipRegister> DecodeChipRegisters(
    PlainRegisters *regs, const HardwareMapping &h, gpio_bits_t data_pins,
    const std::vector<Access> &timeline) {
  PinLevels levels(regs);
  std::vector<ChipRegister> result;
  ChipRegister current{"", 0, true};
  for (const Access &a : timeline) {
    const bool clock_was = levels.high(h.clock);
    const bool strobe_was = levels.high(h.strobe);
    levels.Apply(a);
    if (!clock_was && levels.high(h.clock)) {
      const gpio_bits_t data = levels.levels() & data_pins;
      EXPECT_TRUE(data == 0 || data == data_pins) << "all inputs alike";
      current.bits += data ? '1' : '0';
      current.strobe_clocks += levels.high(h.strobe);
      current.a_high = current.a_high && levels.high(h.a);
    }
    if (strobe_was && levels.low(h.strobe)) {
      result.push_back(current);
      current = ChipRegister{"", 0, true};
    }
  }
  return result;
}

std::string Repeated(const std::string &pattern, int columns) {
  std::string s;
  for (int i = 0; i < columns; ++i) s += pattern[i % 16];
  return s;
}

TEST_F(FrameOutputTest, FM6126AGetsTwoRegistersOnAllColourInputs) {
  Framebuffer::InitHardwareMapping("regular");
  const HardwareMapping &h = *Framebuffer::hardware_mapping();
  AccessRecorder rec;
  Framebuffer::InitializePanels(&gpio_, "FM6126A", 128);
  const gpio_bits_t all_chains = Chain(h, 0) | Chain(h, 1) | Chain(h, 2);
  const auto regs = DecodeChipRegisters(&regs_, h, all_chains, rec.accesses());
  ASSERT_EQ(regs.size(), 2u);
  EXPECT_EQ(regs[0].bits, Repeated("0111111111111111", 128));
  EXPECT_EQ(regs[0].strobe_clocks, 11);  // Columns 117..127.
  EXPECT_EQ(regs[1].bits, Repeated("0000000001000000", 128));
  EXPECT_EQ(regs[1].strobe_clocks, 12);  // Columns 116..127.
  EXPECT_TRUE(regs[0].a_high && regs[1].a_high);
}

TEST_F(FrameOutputTest, FM6127GetsThreeRegistersOnTheFirstChain) {
  Framebuffer::InitHardwareMapping("regular");
  const HardwareMapping &h = *Framebuffer::hardware_mapping();
  AccessRecorder rec;
  Framebuffer::InitializePanels(&gpio_, "fm6127", 64);
  const auto regs = DecodeChipRegisters(&regs_, h, Chain(h, 0), rec.accesses());
  ASSERT_EQ(regs.size(), 3u);
  EXPECT_EQ(regs[0].bits, Repeated("1111111111001110", 64));
  EXPECT_EQ(regs[0].strobe_clocks, 11);
  EXPECT_EQ(regs[1].bits, Repeated("1110000001100010", 64));
  EXPECT_EQ(regs[1].strobe_clocks, 12);
  EXPECT_EQ(regs[2].bits, Repeated("0101111100000000", 64));
  EXPECT_EQ(regs[2].strobe_clocks, 10);
  for (const auto &r : regs) EXPECT_FALSE(r.a_high);
  // Chains 1 and 2 are never driven.
  for (const Access &a : rec.accesses()) {
    EXPECT_EQ(a.value & (Chain(h, 1) | Chain(h, 2)), 0u);
  }
}

TEST_F(FrameOutputTest, PanelTypeIsMatchedOnSixLettersIgnoringCase) {
  Framebuffer::InitHardwareMapping("regular");
  const HardwareMapping &h = *Framebuffer::hardware_mapping();
  const struct {
    const char *type;
    size_t registers;
    bool typo;
  } cases[] = {{"FM6126A", 2, false}, {"fm6126", 2, false},
               {"Fm6126x", 2, false}, {"FM6127", 3, false},
               {"FM6128", 0, true},   {"FM612", 0, true},
               {"", 0, false},        {nullptr, 0, false}};
  for (const auto &c : cases) {
    AccessRecorder rec;
    const std::string err = StderrOf(
        [&]() { Framebuffer::InitializePanels(&gpio_, c.type, 32); });
    EXPECT_EQ(DecodeChipRegisters(&regs_, h, Chain(h, 0), rec.accesses()).size(),
              c.registers)
        << (c.type ? c.type : "NULL");
    if (c.typo) {
      EXPECT_EQ(err, "Unknown panel type '" + std::string(c.type) +
                         "'; typo ?\n");
    } else {
      EXPECT_EQ(err, "");
    }
  }
}

}  // namespace
}  // namespace internal
}  // namespace rgb_matrix
