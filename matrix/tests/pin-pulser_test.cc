// Output-enable pulse generators and the start-up tuning of the system, on
// plain-memory registers under a private system root.
#include <gtest/gtest.h>

#include <memory>

#include "busy-wait.h"
#include "gpio.h"
#include "pi-board.h"
#include "pin-pulser.h"
#include "register-mapping.h"
#include "testing/fresh-process-death-test.h"
#include "testing/plain-registers.h"
#include "timers.h"

namespace rgb_matrix {
namespace {

using testing_support::UseFreshProcessDeathTests;

using testing_support::AccessRecorder;
using testing_support::PlainRegisters;
using testing_support::StderrOf;
using testing_support::TestRoot;

constexpr uint32_t kPin18 = 1u << 18;
constexpr uint32_t kPin12 = 1u << 12;

std::vector<int> Doubling(int base, int dither_bits = 0) {
  std::vector<int> table = {base};
  for (int k = 1; k < 11; ++k) {
    table.push_back(dither_bits < k ? table.back() * 2 : table.back());
  }
  return table;
}

class PulserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gpio_.Init(0));
    regs_.pwm[0x04 / 4] = 1u << 1;  // STA: the FIFO is empty.
  }
  volatile uint32_t *pwm(int byte_offset) { return regs_.pwm + byte_offset / 4; }
  volatile uint32_t *clk(int byte_offset) { return regs_.clk + byte_offset / 4; }

  TestRoot root_;
  PlainRegisters regs_;
  GPIO gpio_;
};

// 130 ns doubling: divider 32, ranges 2 .. 2048; ranges of 16 and more go
// out as eight periods of range / 8, each pulse followed by two idle words.
TEST_F(PulserTest, HardwarePulserProgramsClockRangesAndFifo) {
  std::unique_ptr<PinPulser> pulser;
  {
    AccessRecorder rec;
    pulser.reset(PinPulser::Create(&gpio_, kPin18, true, Doubling(130)));
    ASSERT_NE(pulser, nullptr);
    EXPECT_EQ(rec.StoresTo(clk(0xA0)),
              (std::vector<uint32_t>{0x5A000020, 0x5A000006, 0x5A000016}));
    EXPECT_EQ(rec.StoresTo(clk(0xA4)),
              (std::vector<uint32_t>{0x5A000000 | (32 << 12)}));
    EXPECT_EQ(rec.StoresTo(pwm(0x00)), (std::vector<uint32_t>{0x70}));
  }
  EXPECT_EQ(regs_.Function(18), 2u);  // Alternate function 5.

  for (int plane = 0; plane < 11; ++plane) {
    const uint32_t range = 2u << plane;
    AccessRecorder rec;
    pulser->SendPulse(plane);
    std::vector<uint32_t> fifo;
    if (range < 16) {
      EXPECT_EQ(rec.StoresTo(pwm(0x10)), std::vector<uint32_t>{range});
      fifo = {range};
    } else {
      EXPECT_EQ(rec.StoresTo(pwm(0x10)), std::vector<uint32_t>{range / 8});
      fifo.assign(8, range / 8);
    }
    fifo.push_back(0);
    fifo.push_back(0);
    EXPECT_EQ(rec.StoresTo(pwm(0x18)), fifo) << "plane " << plane;
    // The channel starts last, after the FIFO is filled.
    EXPECT_EQ(rec.accesses().back().reg, pwm(0x00));
    EXPECT_EQ(rec.accesses().back().value, 0x31u);
    rec.Clear();
    pulser->WaitPulseFinished();
    EXPECT_EQ(rec.StoresTo(pwm(0x00)), std::vector<uint32_t>{0x70});
    EXPECT_GE(rec.LoadsOf(pwm(0x04)), 1);
    rec.Clear();
    pulser->WaitPulseFinished();  // Nothing in flight: nothing to do.
    EXPECT_TRUE(rec.accesses().empty());
  }
}

// The wait sleeps only when the pulse outlasts the jitter allowance (47 us
// here): a 130 ns pulse (hint -47 us) or a 33 us one (-14 us) is only
// polled for; a 66 us (19 us) or 133 us (86 us) one reads the counter to
// sleep what remains.
TEST_F(PulserTest, WaitSleepsOnlyForLongPulses) {
  std::unique_ptr<PinPulser> pulser(
      PinPulser::Create(&gpio_, kPin18, true, Doubling(130)));
  volatile uint32_t *counter = regs_.timer + 1;
  const struct {
    int plane;
    int counter_loads;
  } cases[] = {{0, 0}, {8, 0}, {9, 1}, {10, 1}};
  for (const auto &c : cases) {
    pulser->SendPulse(c.plane);
    AccessRecorder rec;
    pulser->WaitPulseFinished();
    EXPECT_EQ(rec.LoadsOf(counter), c.counter_loads) << "plane " << c.plane;
  }
}

// Dithered tables share the base time over the lowest planes.
TEST_F(PulserTest, HardwarePulserRangesFollowTheTable) {
  const struct {
    int base;
    int dither;
    uint32_t divider;
    std::vector<uint32_t> ranges;
  } cases[] = {
      {130, 2, 32, {2, 2, 2, 4, 8, 16, 32, 64, 128, 256, 512}},
      {200, 1, 50, {2, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024}},
      {50, 0, 12, {2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048}},
  };
  for (const auto &c : cases) {
    AccessRecorder rec;
    std::unique_ptr<PinPulser> pulser(
        PinPulser::Create(&gpio_, kPin12, true, Doubling(c.base, c.dither)));
    EXPECT_EQ(rec.StoresTo(clk(0xA4)),
              std::vector<uint32_t>{0x5A000000 | (c.divider << 12)});
    EXPECT_EQ(regs_.Function(12), 4u);  // Alternate function 0.
    for (int plane = 0; plane < 11; ++plane) {
      rec.Clear();
      pulser->SendPulse(plane);
      const uint32_t r = c.ranges[plane];
      EXPECT_EQ(rec.StoresTo(pwm(0x10)).at(0), r < 16 ? r : r / 8)
          << c.base << " plane " << plane;
      pulser->WaitPulseFinished();
    }
  }
}

TEST_F(PulserTest, PinsAndPermissionChooseTheGenerator) {
  const struct {
    uint32_t mask;
    bool allow_hardware;
    bool hardware;
  } cases[] = {
      {kPin18, true, true},          {kPin12, true, true},
      {kPin18, false, false},        {kPin18 | (1u << 4), true, false},
      {1u << 4, true, false},        {kPin12 | kPin18, true, false},
  };
  for (const auto &c : cases) {
    AccessRecorder rec;
    std::unique_ptr<PinPulser> pulser(
        PinPulser::Create(&gpio_, c.mask, c.allow_hardware, Doubling(130)));
    ASSERT_NE(pulser, nullptr);
    rec.Clear();
    pulser->SendPulse(0);
    // The timer-based generator drives the pins itself: low, then high.
    const bool drove_pins = !rec.StoresTo(regs_.gpclr()).empty();
    EXPECT_EQ(!drove_pins, c.hardware) << c.mask << " " << c.allow_hardware;
    if (drove_pins) {
      EXPECT_EQ(rec.StoresTo(regs_.gpclr()), std::vector<uint32_t>{c.mask});
      EXPECT_EQ(rec.StoresTo(regs_.gpset()), std::vector<uint32_t>{c.mask});
      EXPECT_EQ(rec.accesses().front().reg, regs_.gpclr());
    }
    pulser->WaitPulseFinished();
  }
}

TEST_F(PulserTest, TimerPulserWithoutSystemTimerSaysSo) {
  internal::UsePlainMemoryRegisters(regs_.gpio, nullptr, regs_.pwm, regs_.clk);
  std::unique_ptr<PinPulser> pulser;
  const std::string err = StderrOf([&]() {
    pulser.reset(PinPulser::Create(&gpio_, 1u << 4, true, Doubling(130)));
  });
  EXPECT_NE(err.find("FYI: not running as root"), std::string::npos);
}

TEST_F(PulserTest, HardwarePulseWithoutPwmBlockAsksForRoot) {
  internal::UsePlainMemoryRegisters(regs_.gpio, regs_.timer, nullptr,
                                    regs_.clk);
  EXPECT_EXIT(PinPulser::Create(&gpio_, kPin18, true, Doubling(130)),
              ::testing::ExitedWithCode(1),
              "Need root. You are configured to use the hardware pulse "
              "generator");
}

TEST_F(PulserTest, HardwarePulseRefusesTheSoundModule) {
  root_.Write("/proc/modules", "snd_bcm2835 24576 1 - Live 0x0\n");
  EXPECT_EXIT(PinPulser::Create(&gpio_, kPin18, true, Doubling(130)),
              ::testing::ExitedWithCode(1),
              "snd_bcm2835: found that the Pi sound module is loaded");
  // The timer-based generator does not use the PWM: no objection.
  std::unique_ptr<PinPulser> pulser(
      PinPulser::Create(&gpio_, kPin18, false, Doubling(130)));
  EXPECT_NE(pulser, nullptr);
}

TEST_F(PulserTest, DividerMustFitTwelveBits) {
  EXPECT_DEATH(PinPulser::Create(&gpio_, kPin18, true, {16384}),
               "divider < \\(1<<12\\)");
  std::unique_ptr<PinPulser> pulser(
      PinPulser::Create(&gpio_, kPin18, true, {16380}));
  EXPECT_NE(pulser, nullptr);
}

// The writes of the start-up tuning land under the system root only, and
// files that are not there are not created.
TEST(TimersInitTest, TunesOnlyFilesUnderTheRoot) {
  const char kRt[] = "/proc/sys/kernel/sched_rt_runtime_us";
  const char kGovernor[] =
      "/sys/devices/system/cpu/cpu3/cpufreq/scaling_governor";
  const char kIsolated[] = "/sys/devices/system/cpu/isolated";
  const struct {
    const char *isolated;  // NULL: no such file.
    bool suggestion;
  } cases[] = {{"", true}, {"3\n", false}, {"1-3\n", false}, {nullptr, true},
               {"0-2\n", true}};
  for (const auto &c : cases) {
    TestRoot root;
    PlainRegisters regs;
    root.Write(kRt, "950000\n");
    root.Write(kGovernor, "ondemand\n");
    if (c.isolated) root.Write(kIsolated, c.isolated);
    bool ok = false;
    const std::string err = StderrOf([&]() { ok = Timers::Init(); });
    EXPECT_TRUE(ok);
    // Written in place, without truncation.
    EXPECT_EQ(root.Read(kRt), "999000\n");
    EXPECT_EQ(root.Read(kGovernor), "performance");
    EXPECT_EQ(err.find("\tisolcpus=3\n") != std::string::npos, c.suggestion)
        << (c.isolated ? c.isolated : "(none)");
  }
  TestRoot empty_root;
  PlainRegisters regs;
  EXPECT_TRUE(Timers::Init());
  EXPECT_EQ(empty_root.Read(kRt), "<missing>");
  EXPECT_EQ(empty_root.Read(kGovernor), "<missing>");
}

// A Pi 1 has one core: run-time throttling stays and no isolcpus advice,
// but the governor is still set. Its own process: the board is decided once.
bool SingleCoreTuningHolds() {
  TestRoot root;
  root.Write("/proc/cpuinfo", "processor\t: 0\nRevision\t: 000e\n");
  root.Write("/proc/sys/kernel/sched_rt_runtime_us", "950000\n");
  root.Write("/sys/devices/system/cpu/cpu3/cpufreq/scaling_governor",
             "ondemand\n");
  PlainRegisters regs;
  const std::string err = StderrOf([]() { Timers::Init(); });
  return root.Read("/proc/sys/kernel/sched_rt_runtime_us") == "950000\n" &&
         root.Read("/sys/devices/system/cpu/cpu3/cpufreq/scaling_governor") ==
             "performance" &&
         err.find("isolcpus") == std::string::npos;
}

TEST(TimersInitTest, SingleCoreBoardKeepsThrottling) {
  UseFreshProcessDeathTests();  // A forked child would keep the board seen.
  EXPECT_EXIT(exit(SingleCoreTuningHolds() ? 0 : 1),
              ::testing::ExitedWithCode(0), "");
}

TEST(BusyWaitTest, IterationsFollowTheCalibrationOfEachBoard) {
  const struct {
    RaspberryPiModel model;
    long nanos;
    uint32_t iterations;
  } cases[] = {
      {PI_MODEL_1, 60, 0},   {PI_MODEL_1, 69, 0},    {PI_MODEL_1, 70, 0},
      {PI_MODEL_1, 74, 1},   {PI_MODEL_1, 1070, 250}, {PI_MODEL_2, 19, 0},
      {PI_MODEL_2, 20, 0},   {PI_MODEL_2, 130, 100}, {PI_MODEL_3, 19, 0},
      {PI_MODEL_3, 20, 6},   {PI_MODEL_3, 1000, 1349}, {PI_MODEL_4, 19, 0},
      {PI_MODEL_4, 100, 71}, {PI_MODEL_4, 20, 11},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(internal::BusyWaitIterations(c.model, c.nanos), c.iterations)
        << "model " << c.model << ", " << c.nanos << " ns";
  }
}

TEST(JitterTest, AllowanceByBoard) {
  EXPECT_EQ(internal::JitterAllowanceMicroseconds(PI_MODEL_1), 12);
  EXPECT_EQ(internal::JitterAllowanceMicroseconds(PI_MODEL_2), 47);
  EXPECT_EQ(internal::JitterAllowanceMicroseconds(PI_MODEL_3), 47);
  EXPECT_EQ(internal::JitterAllowanceMicroseconds(PI_MODEL_4), 22);
}

// With the system timer, waits longer than the jitter allowance plus 5 us
// sleep and measure the sleep on the counter; shorter ones only busy-wait.
TEST(SleepNanosTest, SleepsOnlyBeyondTheJitterAllowance) {
  TestRoot root;  // No board revision: counts as a Pi 3, 47 us allowance.
  PlainRegisters regs;
  volatile uint32_t *counter = regs.timer + 1;
  const struct {
    long nanos;
    int counter_loads;
  } cases[] = {{52000, 0}, {52001, 2}, {100, 0}};
  for (const auto &c : cases) {
    AccessRecorder rec;
    Timers::sleep_nanos(c.nanos);
    EXPECT_EQ(rec.LoadsOf(counter), c.counter_loads) << c.nanos;
  }
}

// What is slept of a wait, the rest busy-waited: with the counter, what
// lies beyond the allowance for waits over the allowance plus 5 us; without
// it, all but 12 us of waits over 17 us, as no oversleep can be measured.
TEST(SleepNanosTest, SleptPartAllowsForTheOversleep) {
  const struct {
    long nanos, allowance;
    bool counter;
    long slept;
  } cases[] = {
      {52000, 47000, true, 0},     {52001, 47000, true, 5001},
      {27001, 22000, true, 5001},  {100000, 12000, true, 88000},
      {17000, 47000, false, 0},    {17001, 47000, false, 5001},
      {100000, 22000, false, 88000},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(Timers::SleptPart(c.nanos, c.allowance, c.counter), c.slept)
        << c.nanos << " ns, allowance " << c.allowance << ", counter "
        << c.counter;
  }
}

}  // namespace
}  // namespace rgb_matrix
