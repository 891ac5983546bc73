// GPIO register access on plain-memory registers: store counts, pin
// functions, reservations, and the refusal to map a board that is not a
// Raspberry Pi 1 to 4.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

#include <memory>

#include "gpio.h"
#include "pin-pulser.h"
#include "register-mapping.h"
#include "testing/plain-registers.h"
#include "timers.h"

namespace rgb_matrix {
namespace {

using testing_support::AccessRecorder;
using testing_support::PlainRegisters;
using testing_support::TestRoot;

class GpioTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(gpio_.Init(slowdown_)); }
  TestRoot root_;
  PlainRegisters regs_;
  int slowdown_ = 0;
  GPIO gpio_;
};

struct StoreCase {
  int slowdown;
  uint32_t value;
  uint32_t mask;  // For WriteMaskedBits.
};
void PrintTo(const StoreCase &c, std::ostream *os) {
  *os << "slowdown " << c.slowdown << " value " << c.value << " mask "
      << c.mask;
}

class GpioStoreTest : public ::testing::TestWithParam<StoreCase> {
 protected:
  TestRoot root_;
  PlainRegisters regs_;
};

// Each register write is one store plus one per slowdown step; an empty
// bit set writes nothing.
TEST_P(GpioStoreTest, WritesRepeatPerSlowdown) {
  const StoreCase c = GetParam();
  GPIO gpio;
  ASSERT_TRUE(gpio.Init(c.slowdown));
  const std::vector<uint32_t> repeated(c.value ? c.slowdown + 1 : 0, c.value);
  {
    AccessRecorder rec;
    regs_.gpset()[0] = 0;
    gpio.SetBits(c.value);
    EXPECT_EQ(rec.StoresTo(regs_.gpset()), repeated);
    EXPECT_EQ(rec.StoreCount(), repeated.size());
    // The register itself holds it: the stores landed, not only their record.
    EXPECT_EQ(regs_.gpset()[0], c.value);
  }
  {
    AccessRecorder rec;
    gpio.ClearBits(c.value);
    EXPECT_EQ(rec.StoresTo(regs_.gpclr()), repeated);
    EXPECT_EQ(rec.StoreCount(), repeated.size());
  }
  {
    AccessRecorder rec;
    gpio.WriteMaskedBits(c.value, c.mask);
    const uint32_t clear = ~c.value & c.mask, set = c.value & c.mask;
    EXPECT_EQ(rec.StoresTo(regs_.gpclr()),
              std::vector<uint32_t>(clear ? c.slowdown + 1 : 0, clear));
    EXPECT_EQ(rec.StoresTo(regs_.gpset()),
              std::vector<uint32_t>(set ? c.slowdown + 1 : 0, set));
    // Clearing comes first.
    const auto all = rec.accesses();
    if (clear && set) {
      EXPECT_EQ(all.front().reg, regs_.gpclr());
    }
    EXPECT_EQ(all.size(), (clear ? c.slowdown + 1u : 0u) +
                              (set ? c.slowdown + 1u : 0u));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Slowdowns, GpioStoreTest,
    ::testing::Values(StoreCase{0, 0x0, 0xFF}, StoreCase{0, 0x12, 0x0},
                      StoreCase{0, 0x12, 0x36}, StoreCase{2, 0x12, 0x36},
                      StoreCase{4, 0x80000001, 0xFFFFFFFF},
                      StoreCase{5, 0x0F, 0x0F}, StoreCase{1, 0x0, 0xF0}));

TEST_F(GpioTest, OutputsGetFunctionOneAndAreGrantedOnce) {
  const uint32_t pins = (1u << 0) | (1u << 9) | (1u << 10) | (1u << 27) |
                        (1u << 31);
  regs_.gpio[2] = 0x3FFFFFFF;  // Pins 20..29 in some other function.
  EXPECT_EQ(gpio_.InitOutputs(pins), pins);
  for (int pin = 0; pin < 32; ++pin) {
    if (pins & (1u << pin)) {
      EXPECT_EQ(regs_.Function(pin), 1u) << pin;
    }
  }
  EXPECT_EQ(regs_.Function(26), 7u);  // Neighbours untouched.
  EXPECT_EQ(regs_.Function(28), 7u);
  EXPECT_EQ(regs_.Function(1), 0u);
  // Asked again: nothing new is granted, nothing changes.
  AccessRecorder rec;
  EXPECT_EQ(gpio_.InitOutputs(pins), 0u);
  EXPECT_EQ(rec.StoreCount(), 0u);
}

TEST_F(GpioTest, InputsAndOutputsExcludeEachOther) {
  regs_.gpio[0] = 0x3FFFFFFF;
  EXPECT_EQ(gpio_.RequestInputs(0x0F), 0x0Fu);
  EXPECT_EQ(regs_.Function(2), 0u);
  EXPECT_EQ(regs_.Function(4), 7u);
  EXPECT_EQ(gpio_.InitOutputs(0x3C), 0x30u);
  EXPECT_EQ(gpio_.RequestInputs(0x33), 0x0u);
  EXPECT_EQ(gpio_.RequestInputs(0x1C0), 0x1C0u);
}

TEST_F(GpioTest, ReadReportsOnlyGrantedInputsWithOneLoad) {
  gpio_.RequestInputs(0x0C);
  gpio_.InitOutputs(0x30);
  *regs_.gplev() = 0xFFFFFFFF;
  AccessRecorder rec;
  EXPECT_EQ(gpio_.Read(), 0x0Cu);
  EXPECT_EQ(rec.accesses().size(), 1u);
  EXPECT_EQ(rec.LoadsOf(regs_.gplev()), 1);
}

struct AdafruitCase {
  const char *name;
  uint32_t first_mask;  // With the transition rule.
  bool gpio4_output;    // GPIO 4 granted by the first call.
  uint32_t then_pin4;   // Granted by a later plain request for GPIO 4.
};

void PrintTo(const AdafruitCase &c, std::ostream *os) { *os << c.name; }

class AdafruitRuleTest : public ::testing::TestWithParam<AdafruitCase> {
 protected:
  TestRoot root_;
  PlainRegisters regs_;
};

// Output enable on GPIO 18 keeps GPIO 4 an input and out of reach; a
// mapping that uses GPIO 4 gets it.
TEST_P(AdafruitRuleTest, UnusedPinOfThePairStaysInput) {
  const AdafruitCase c = GetParam();
  GPIO gpio;
  ASSERT_TRUE(gpio.Init(1));
  regs_.gpio[0] = 1u << 12;  // GPIO 4 was an output before.
  regs_.gpio[1] = 1u << 24;  // GPIO 18 too.
  const uint32_t granted = gpio.InitOutputs(c.first_mask, true);
  EXPECT_EQ(granted, c.first_mask);
  EXPECT_EQ(regs_.Function(4), c.gpio4_output ? 1u : 0u);
  EXPECT_EQ(regs_.Function(18), (c.first_mask & (1u << 18)) ? 1u : 0u);
  EXPECT_EQ(gpio.InitOutputs(1u << 4, false), c.then_pin4);
}

INSTANTIATE_TEST_SUITE_P(
    Masks, AdafruitRuleTest,
    ::testing::Values(AdafruitCase{"pwm", (1u << 18) | (1u << 17), false, 0},
                      AdafruitCase{"hat2", (1u << 4) | (1u << 17), true, 0},
                      AdafruitCase{"neither", 1u << 17, false, 0}),
    [](const ::testing::TestParamInfo<AdafruitCase> &info) {
      return std::string(info.param.name);
    });

TEST_F(GpioTest, TransitionRuleResetsBothPinsOnEveryCall) {
  EXPECT_EQ(gpio_.InitOutputs((1u << 4) | (1u << 18), true),
            (1u << 4) | (1u << 18));
  EXPECT_EQ(gpio_.InitOutputs(1u << 18, true), 0u);
  EXPECT_EQ(regs_.Function(4), 0u);
  EXPECT_EQ(regs_.Function(18), 0u);
}

TEST(GpioOneWireTest, WarnsWhenGpio4MeetsTheOneWireDriver) {
  struct {
    const char *modules;
    uint32_t mask;
    bool warned;
  } cases[] = {
      {"w1_gpio 16384 0 - Live 0x0\n", 1u << 4, true},
      {"w1_gpio 16384 0 - Live 0x0\n", 1u << 5, false},
      {"snd 1 0 - Live\nw1_therm 1 0 - Live\n", 1u << 4, false},
  };
  for (const auto &c : cases) {
    TestRoot root;
    PlainRegisters regs;
    root.Write("/proc/modules", c.modules);
    GPIO gpio;
    ASSERT_TRUE(gpio.Init(0));
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(gpio.InitOutputs(c.mask), c.mask);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find("one-wire protocol enabled") != std::string::npos,
              c.warned)
        << c.modules;
  }
}

TEST(GpioUninitializedTest, RequestsBeforeInitGrantNothing) {
  TestRoot root;
  // A Pi 3: the board family is known without a word from detection.
  root.Write("/proc/cpuinfo", "Revision\t: a02082\n");
  internal::UsePlainMemoryRegisters(nullptr, nullptr, nullptr, nullptr);
  GPIO gpio;
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(gpio.InitOutputs(0xF0), 0u);
  EXPECT_EQ(gpio.RequestInputs(0x0F), 0u);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Attempt to init outputs but not yet Init()-ialized.\n"
            "Attempt to init inputs but not yet Init()-ialized.\n");
}

TEST(MicrosecondCounterTest, ReadsTheSystemTimerWhenMapped) {
  TestRoot root;
  {
    PlainRegisters regs;
    regs.timer[1] = 0xFFFFFFF0u;  // CLO.
    EXPECT_EQ(GetMicrosecondCounter(), 0xFFFFFFF0u);
  }
  // Unmapped: the monotonic clock, advancing.
  const uint32_t a = GetMicrosecondCounter();
  usleep(2000);
  const uint32_t passed = GetMicrosecondCounter() - a;
  EXPECT_GE(passed, 2000u);
  EXPECT_LT(passed, 10000000u);
}

// Without the emulated board, a machine that is not identified as a
// Raspberry Pi 1 to 5 maps nothing and writes nothing under /proc or /sys;
// a Pi 5 looks only for its RP1 window (absent under the test's root).
// Each case in its own process: the board is decided once per process.
struct BoardCase {
  const char *name;
  const char *cpuinfo;  // NULL: no /proc/cpuinfo.
  const char *refusal;  // Expected in the message; NULL: no refusal.
  const char *said = nullptr;  // Also expected in the message.
  std::string compatible = "";  // /proc/device-tree/compatible, if any.
};

void PrintTo(const BoardCase &c, std::ostream *os) { *os << c.name; }

class RealBoardSafetyTest : public ::testing::TestWithParam<BoardCase> {};

// Runs in the child: exits 0 when nothing was mapped or written and the
// message is as expected.
bool BoardCaseHolds(const BoardCase &c) {
  TestRoot root;
  if (c.cpuinfo) root.Write("/proc/cpuinfo", c.cpuinfo);
  if (!c.compatible.empty())
    root.Write("/proc/device-tree/compatible", c.compatible);
  root.Write("/proc/sys/kernel/sched_rt_runtime_us", "950000\n");
  root.Write("/sys/devices/system/cpu/cpu3/cpufreq/scaling_governor",
             "ondemand\n");
  GPIO gpio;
  bool init = true;
  bool pulser = true;
  const std::string err = testing_support::StderrOf([&]() {
    init = gpio.Init(1);
    pulser = PinPulser::Create(&gpio, 1u << 18, true, {130}) != nullptr;
  });
  bool ok = !init && !pulser && internal::s_GPIO_registers == nullptr;
  ok = ok && root.Read("/proc/sys/kernel/sched_rt_runtime_us") == "950000\n";
  ok = ok && root.Read("/sys/devices/system/cpu/cpu3/cpufreq/"
                       "scaling_governor") == "ondemand\n";
  if (c.refusal) {
    ok = ok && err.find(c.refusal) != std::string::npos &&
         err.find("RGB_MATRIX_EMULATOR") != std::string::npos;
  } else {
    ok = ok && err.find("RGB_MATRIX_EMULATOR") == std::string::npos;
  }
  if (c.said) ok = ok && err.find(c.said) != std::string::npos;
  if (!ok) fprintf(stderr, "init %d pulser %d, said: %s", init, pulser,
                   err.c_str());
  return ok;
}

[[noreturn]] void RunBoardCase(const BoardCase &c) {
  unsetenv("RGB_MATRIX_EMULATOR");
  exit(BoardCaseHolds(c) ? 0 : 1);
}

TEST_P(RealBoardSafetyTest, RefusesToMapUnknownBoards) {
  EXPECT_EXIT(RunBoardCase(GetParam()), ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(
    Boards, RealBoardSafetyTest,
    ::testing::Values(
        BoardCase{"NoRevision", nullptr, "not identified as a Raspberry Pi"},
        BoardCase{"X86Cpuinfo", "processor\t: 0\nvendor_id\t: GenuineIntel\n",
                  "not identified as a Raspberry Pi"},
        // The BCM2712 by the revision's processor field (4) or the device
        // tree: the Pi 5 family, which opens nothing but /dev/gpiomem0.
        BoardCase{"Pi5", "processor\t: 0\nRevision\t: d04170\n", nullptr,
                  "Raspberry Pi 5 (BCM2712 with RP1): can't open "},
        BoardCase{"Pi500", "processor\t: 0\nRevision\t: d04190\n", nullptr,
                  "/dev/gpiomem0: No such file"},
        BoardCase{"Bcm2712ByDeviceTree",
                  "processor\t: 0\nvendor_id\t: GenuineIntel\n", nullptr,
                  "group 'gpio'",
                  std::string("raspberrypi,5-model-b\0brcm,bcm2712\0", 35)},
        // A Pi 5 type (0x17) on another processor (3): not a known board.
        BoardCase{"Pi5TypeWithoutBcm2712",
                  "processor\t: 0\nRevision\t: c03170\n",
                  "Raspberry Pi 5 family"},
        // A Pi 4 whose device files are absent (they are, under a test
        // root): not refused, but nothing can be mapped either.
        BoardCase{"Pi4WithoutDeviceFiles",
                  "processor\t: 0\nRevision\t: c03111\n", nullptr}),
    [](const ::testing::TestParamInfo<BoardCase> &info) {
      return std::string(info.param.name);
    });

// The real board code on a Pi 5 root whose /dev/gpiomem0 is a file of the
// window's size: it maps that file (nothing else), sets each pin of the
// mapping up as a driven output (function 5 with the other CTRL bits kept,
// pad output enabled and input enabled, its output-enable bit through the
// SET alias), clocks through the output register's SET and CLR aliases and
// tunes the system under the root.
bool Pi5WindowIsSetUp() {
  TestRoot root;
  root.Write("/proc/cpuinfo", "processor\t: 0\nRevision\t: c04170\n");
  root.Write("/proc/sys/kernel/sched_rt_runtime_us", "950000\n");
  root.Write("/sys/devices/system/cpu/cpu3/cpufreq/scaling_governor",
             "ondemand\n");
  root.Write("/dev/gpiomem0", "");
  const std::string window_file = root.dir() + "/dev/gpiomem0";
  if (truncate(window_file.c_str(), 0x30000) != 0) return false;
  // Pin 17 as the board left it: another function, a kept CTRL bit, its pad
  // with output disabled and a pull-up; pin 4 as the reset left it.
  {
    const int fd = open(window_file.c_str(), O_RDWR);
    uint32_t ctrl17 = 3 | (1u << 16), pad17 = 0x80 | 0x08, pad4 = 0x84;
    if (pwrite(fd, &ctrl17, 4, 8 * 17 + 4) != 4 ||
        pwrite(fd, &pad17, 4, 0x20000 + 4 + 4 * 17) != 4 ||
        pwrite(fd, &pad4, 4, 0x20000 + 4 + 4 * 4) != 4)
      return false;
    close(fd);
  }
  GPIO gpio;
  if (!gpio.Init(1)) return false;
  const gpio_bits_t pins = (1u << 4) | (1u << 17);
  if (gpio.InitOutputs(pins) != pins) return false;
  const std::unique_ptr<PinPulser> pulser(
      PinPulser::Create(&gpio, 1u << 4, true, {130}));
  if (!pulser) return false;
  gpio.SetBits(1u << 17);
  gpio.ClearBits(1u << 4);
  const int fd = open(window_file.c_str(), O_RDONLY);
  uint32_t w[0x30000 / 4];
  const bool read_all = pread(fd, w, sizeof(w), 0) == sizeof(w);
  close(fd);
  bool ok = read_all;
  ok = ok && w[(8 * 17 + 4) / 4] == (5 | (1u << 16));
  ok = ok && w[(8 * 4 + 4) / 4] == 5;
  ok = ok && w[(0x20000 + 4 + 4 * 17) / 4] == (0x40 | 0x08);
  ok = ok && w[(0x20000 + 4 + 4 * 4) / 4] == (0x40 | 0x04);
  // The last output enabled (17) through OE's SET alias; the base word of
  // OE is never written, so no other pin's output enable changes.
  ok = ok && w[0x12004 / 4] == (1u << 17) && w[0x10004 / 4] == 0;
  // A file keeps the last word stored to each alias.
  ok = ok && w[0x12000 / 4] == (1u << 17) && w[0x13000 / 4] == (1u << 4);
  ok = ok && root.Read("/proc/sys/kernel/sched_rt_runtime_us") == "999000\n";
  if (!ok) {
    fprintf(stderr, "ctrl 17 %x, 4 %x; pad 17 %x, 4 %x; oe set %x\n",
            w[(8 * 17 + 4) / 4], w[(8 * 4 + 4) / 4],
            w[(0x20000 + 4 + 4 * 17) / 4], w[(0x20000 + 4 + 4 * 4) / 4],
            w[0x12004 / 4]);
  }
  return ok;
}

TEST(RealBoardPi5Test, MapsItsWindowAndSetsThePinsUp) {
  EXPECT_EXIT(
      {
        unsetenv("RGB_MATRIX_EMULATOR");
        exit(Pi5WindowIsSetUp() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace rgb_matrix
