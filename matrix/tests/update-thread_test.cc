// test-label: thread
// The refresh thread on plain-memory registers: each refresh is seen at its
// one read of the input pins, and the system timer advances a microsecond
// at every read, so time is the thread's own and the results exact.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "emulator/access-record.h"
#include "framebuffer-internal.h"
#include "gpio.h"
#include "led-matrix-impl.h"
#include "pin-pulser.h"
#include "row-address-setter.h"
#include "testing/plain-registers.h"

namespace rgb_matrix {
namespace {

using internal::Framebuffer;
using testing_support::PlainRegisters;
using testing_support::TestRoot;
using UpdateThread = RGBMatrix::Impl::UpdateThread;

struct Refresh {
  uint32_t time_us;         // System timer at the input read.
  gpio_bits_t set_bits;     // Every bit driven high during the refresh.
  int first_plane;          // Lowest plane lit.
};

// Acts on the register accesses instead of recording them.
class RefreshWatcher : public internal::emulator::AccessRecord,
                       public PinPulser,
                       public internal::RowAddressSetter {
 public:
  explicit RefreshWatcher(PlainRegisters *regs) : regs_(regs) {
    internal::emulator::StartRecording(this);
    Framebuffer::SetOutputForTesting(this, this);
  }
  ~RefreshWatcher() override {
    internal::emulator::StopRecording();
    Framebuffer::SetOutputForTesting(nullptr, nullptr);
  }

  // Register accesses, all on the refresh thread.
  void Add(volatile uint32_t *reg, uint32_t value, bool store) override {
    if (store) {
      if (reg == regs_->gpset()) set_bits_ |= value;
    } else {
      Loading(reg);
    }
  }
  void Loading(volatile uint32_t *reg) {
    if (reg == regs_->timer + 1) *reg = *reg + step_us.load();
    if (reg != regs_->gplev()) return;
    *reg = input_levels.load();
    {
      std::lock_guard<std::mutex> l(mutex_);
      refreshes_.push_back({regs_->timer[1], set_bits_, first_plane_});
    }
    set_bits_ = 0;
    first_plane_ = -1;
    if (pause_us) usleep(pause_us);
  }

  // The pulse generator and row setter of the frame output.
  void SendPulse(int plane) override {
    if (first_plane_ < 0) first_plane_ = plane;
  }
  gpio_bits_t need_bits() const override { return 0; }
  void SetRowAddress(GPIO *, int) override {}

  std::vector<Refresh> refreshes() {
    std::lock_guard<std::mutex> l(mutex_);
    return refreshes_;
  }
  size_t count() { return refreshes().size(); }
  void WaitForRefreshes(size_t n) {
    while (count() < n) usleep(200);
  }

  std::atomic<uint32_t> step_us{1};
  std::atomic<uint32_t> input_levels{0};
  std::atomic<int> pause_us{0};

 private:
  PlainRegisters *regs_;
  gpio_bits_t set_bits_ = 0;
  int first_plane_ = -1;
  std::mutex mutex_;
  std::vector<Refresh> refreshes_;
};

class UpdateThreadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gpio_.Init(0));
    RGBMatrix::Options options;
    options.rows = 8;
    options.cols = 16;
    RuntimeOptions runtime;
    runtime.do_gpio_init = false;
    runtime.drop_privileges = 0;  // The test process keeps its user.
    runtime.daemon = 0;
    matrix_.reset(RGBMatrix::CreateFromOptions(options, runtime));
    ASSERT_NE(matrix_, nullptr);
    for (int i = 0; i < 3; ++i) frames_[i] = matrix_->CreateFrameCanvas();
    frames_[0]->Fill(255, 0, 0);
    frames_[1]->Fill(0, 255, 0);
    frames_[2]->Fill(0, 0, 255);
  }
  void TearDown() override {
    thread_.reset();  // Stops and joins before the watcher goes.
  }
  void StartThread(int dither_bits, bool show_refresh, int limit_hz) {
    thread_.reset(new UpdateThread(&gpio_, frames_[0], dither_bits,
                                   show_refresh, limit_hz));
    thread_->Start();  // Never real-time priority in tests.
  }
  // Which of the three frames a refresh showed, by its colour pins.
  int FrameOf(const Refresh &r) {
    const HardwareMapping &h = *Framebuffer::hardware_mapping();
    if (r.set_bits & h.p0_r1) return 0;
    if (r.set_bits & h.p0_g1) return 1;
    if (r.set_bits & h.p0_b1) return 2;
    return -1;
  }

  TestRoot root_;
  PlainRegisters regs_;
  GPIO gpio_;
  std::unique_ptr<RGBMatrix> matrix_;
  FrameCanvas *frames_[3];
  RefreshWatcher watcher_{&regs_};
  std::unique_ptr<UpdateThread> thread_;
};

// Consecutive swaps with a multiple of 3: swap points come every third
// refresh, so each frame stays on display for three refreshes (six or more
// only if this thread handed the next frame over late); each swap returns
// the frame it replaced.
TEST_F(UpdateThreadTest, SwapsEveryMultipleOfRefreshes) {
  watcher_.pause_us = 3000;  // Time for the application to hand over.
  StartThread(0, false, 0);
  FrameCanvas *on_display = frames_[0];
  for (int i = 1; i <= 6; ++i) {
    FrameCanvas *next = frames_[i % 3];
    EXPECT_EQ(thread_->SwapOnVSync(next, 3), on_display) << "swap " << i;
    on_display = next;
  }
  thread_.reset();
  std::vector<int> runs;  // Lengths of the runs of one frame on display.
  int last = -2;
  for (const Refresh &r : watcher_.refreshes()) {
    const int frame = FrameOf(r);
    if (frame != last) runs.push_back(0);
    ++runs.back();
    last = frame;
  }
  // The first run starts with the thread, the last ends with it (the frame
  // of the sixth swap may not be shown before the stop); those between are
  // whole multiples.
  ASSERT_GE(runs.size(), 6u);
  for (size_t i = 1; i + 1 < runs.size(); ++i) {
    EXPECT_EQ(runs[i] % 3, 0) << "run " << i << " of " << runs[i];
  }
}

TEST_F(UpdateThreadTest, NullSwapOnlyWaitsForTheSwapPoint) {
  StartThread(0, false, 0);
  EXPECT_EQ(thread_->SwapOnVSync(nullptr, 1), frames_[0]);
  EXPECT_EQ(thread_->SwapOnVSync(nullptr, 2), frames_[0]);
}

// The lowest plane lit in four consecutive refreshes, by dither bits.
TEST_F(UpdateThreadTest, DitheringSkipsLowPlanesInTurn) {
  const struct {
    int dither_bits;
    int first_planes[4];
  } cases[] = {{0, {0, 0, 0, 0}}, {1, {0, 1, 0, 1}}, {2, {0, 1, 2, 2}}};
  for (const auto &c : cases) {
    const size_t before = watcher_.count();
    StartThread(c.dither_bits, false, 0);
    watcher_.WaitForRefreshes(before + 8);
    thread_.reset();
    const auto refreshes = watcher_.refreshes();
    for (size_t k = 0; k < 8; ++k) {
      EXPECT_EQ(refreshes[before + k].first_plane, c.first_planes[k % 4])
          << "dither " << c.dither_bits << " refresh " << k;
    }
  }
}

// A refresh limit busy-waits to 1,000,000 / Hz microseconds (truncated)
// from the refresh's start; without one a refresh reads the timer twice.
TEST_F(UpdateThreadTest, RefreshLimitStretchesEachRefresh) {
  const struct {
    int limit_hz;
    uint32_t period_us;
  } cases[] = {{100, 10000 + 2}, {3, 333333 + 2}, {0, 2}, {-5, 2}};
  for (const auto &c : cases) {
    const size_t before = watcher_.count();
    StartThread(0, false, c.limit_hz);
    watcher_.WaitForRefreshes(before + 3);
    thread_.reset();
    const auto r = watcher_.refreshes();
    EXPECT_EQ(r[before + 2].time_us - r[before + 1].time_us, c.period_us)
        << c.limit_hz << " Hz";
  }
}

// Inputs are sampled once per refresh and reported masked to the granted
// input pins; a wait without change ends at its time-out.
TEST_F(UpdateThreadTest, AwaitInputChangeReportsSampledInputs) {
  watcher_.pause_us = 500;
  StartThread(0, false, 0);
  // Granted while the refresh runs, as applications do.
  ASSERT_EQ(gpio_.RequestInputs((1u << 5) | (1u << 6)), (1u << 5) | (1u << 6));
  EXPECT_EQ(thread_->AwaitInputChange(0), 0u);  // At once.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(thread_->AwaitInputChange(200), 0u);  // No change: time-out.
  EXPECT_GE(std::chrono::steady_clock::now() - start,
            std::chrono::milliseconds(200));
  EXPECT_LE(std::chrono::steady_clock::now() - start,
            std::chrono::milliseconds(1500));

  watcher_.input_levels = (1u << 5) | (1u << 20);  // 20 is not an input.
  uint64_t seen = 0;
  for (int i = 0; i < 100 && seen == 0; ++i) {
    seen = thread_->AwaitInputChange(100);
  }
  EXPECT_EQ(seen, 1u << 5);
  watcher_.input_levels = 1u << 6;
  for (int i = 0; i < 100 && seen != (1u << 6); ++i) {
    seen = thread_->AwaitInputChange(100);
  }
  EXPECT_EQ(seen, 1u << 6);
}

// The rate is printed after every refresh; the slowest refresh is reported
// only once the first two seconds have passed, and only when it is new.
TEST_F(UpdateThreadTest, LowestRateWaitsForTheHoldoff) {
  watcher_.step_us = 100000;  // Each timer read: 100 ms; a refresh 10 Hz.
  ::testing::internal::CaptureStdout();
  StartThread(0, true, 0);
  watcher_.WaitForRefreshes(20);
  thread_.reset();
  const std::string out = ::testing::internal::GetCapturedStdout();
  const std::string rate = "\b\b\b\b\b\b\b\b  10.0Hz";
  const size_t lowest = out.find(" (lowest: 10.0Hz)" + std::string(20, '\b'));
  ASSERT_NE(lowest, std::string::npos) << out;
  EXPECT_EQ(out.find("lowest", lowest + 3), std::string::npos);  // Once.
  // Refreshes end at 0.2 s, 0.4 s, ...: the eleventh passes two seconds and
  // the twelfth is the first that may be reported.
  size_t rates_before = 0;
  for (size_t p = out.find(rate); p < lowest; p = out.find(rate, p + 1)) {
    ++rates_before;
  }
  EXPECT_EQ(rates_before, 12u);
}

}  // namespace
}  // namespace rgb_matrix
