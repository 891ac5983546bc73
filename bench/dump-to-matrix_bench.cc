// One refresh of a 128 x 64 frame into plain-memory registers, against a
// bare loop replaying the same stores; and the cost of letting the emulated
// board watch register accesses while it is switched off.
//
// The frame: the station's panel (mapping "brizel_pinout", ABC shift
// register rows, 32 double rows, 128 columns, one chain), left half white,
// right half black, a pulse generator that does not wait; GPIO slowdown 4
// (the station's), and 1 (the default on a Pi 1 to 3) for comparison.
// Stores the output prescribes per double row and shown plane:
//   white column: clear (clock, other colours) + set colours + set clock = 3
//   black column: clear + set clock = 2 (the empty set is skipped)
//   end of shifting: clear colours and clock = 1
//   row address: 32 x (clear clock, data, set clock) + set + clear = 98
//   latch: set strobe + clear strobe = 2
// so 64 x 3 + 64 x 2 + 1 + 98 + 2 = 421 per plane and double row, each
// times (slowdown + 1): with one PWM bit 26944 (slowdown 1) or 67360 (4)
// stores, with 11 PWM bits 296384 or 740960.
#include <stdlib.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "framebuffer-internal.h"
#include "gpio.h"
#include "pin-pulser.h"
#include "register-access.h"
#include "register-mapping.h"
#include "row-address-setter.h"
#include "system-files.h"

// Outside any namespace: the compiler must load it like the library's flag.
bool bench_never_set = false;

namespace rgb_matrix {
namespace {

using internal::Framebuffer;

constexpr double kTargetRatio = 1.25;
constexpr int kDoubleRows = 32;
constexpr int kColumns = 128;
constexpr long kStoresPerPlaneAndRow = 64 * 3 + 64 * 2 + 1 + 98 + 2;

long PrescribedStores(int pwm_bits, int slowdown) {
  return kDoubleRows * pwm_bits * kStoresPerPlaneAndRow * (slowdown + 1);
}

class NoWaitPulser : public PinPulser {
 public:
  void SendPulse(int) override {}
};

struct Store {
  volatile uint32_t *reg;
  uint32_t value;
};

// The stores of one refresh, in order.
class StoreRecorder : public internal::RegisterWatcher {
 public:
  void Stored(volatile uint32_t *reg, uint32_t value) override {
    stores.push_back({reg, value});
  }
  std::vector<Store> stores;
};

std::vector<Store> StoresOfOneRefresh(Framebuffer *frame, GPIO *gpio) {
  StoreRecorder recorder;
  internal::SetRegisterWatcher(&recorder);
  frame->DumpToMatrix(gpio, 0);
  internal::SetRegisterWatcher(nullptr);
  return recorder.stores;
}

struct Board {
  Board() {
    char dir[] = "/tmp/dump-bench-root-XXXXXX";
    if (!mkdtemp(dir)) abort();
    root = dir;
    internal::SetSystemRoot(root);  // Nothing of the host's is touched.
    internal::UsePlainMemoryRegisters(gpio_block, timer, pwm, clk);
    if (!gpio.Init(1)) abort();
    Framebuffer::InitHardwareMapping("brizel_pinout");
    setter.reset(new internal::ABCShiftRegisterRowAddressSetter(
        kDoubleRows, *Framebuffer::hardware_mapping()));
    Framebuffer::SetOutputForTesting(setter.get(), &pulser);
  }
  ~Board() { rmdir(root.c_str()); }

  // The frame, with the GPIO set to `slowdown`.
  std::unique_ptr<Framebuffer> Frame(int pwm_bits, int slowdown) {
    if (!gpio.Init(slowdown)) abort();
    std::unique_ptr<Framebuffer> frame(new Framebuffer(
        2 * kDoubleRows, kColumns, 1, 0, "RGB", false, &map));
    frame->SetPWMBits(pwm_bits);
    for (int y = 0; y < 2 * kDoubleRows; ++y) {
      for (int x = 0; x < kColumns / 2; ++x) frame->SetPixel(x, y, 255, 255, 255);
    }
    return frame;
  }

  std::string root;
  uint32_t gpio_block[1024] = {};
  uint32_t timer[1024] = {};
  uint32_t pwm[1024] = {};
  uint32_t clk[1024] = {};
  GPIO gpio;
  NoWaitPulser pulser;
  std::unique_ptr<internal::RowAddressSetter> setter;
  internal::PixelDesignatorMap *map = nullptr;
};

Board &TheBoard() {
  static Board *board = new Board();
  return *board;
}

void DumpToMatrix(benchmark::State &state, int pwm_bits, int slowdown,
                  bool with_target) {
  Board &board = TheBoard();
  std::unique_ptr<Framebuffer> frame = board.Frame(pwm_bits, slowdown);
  const size_t stores = StoresOfOneRefresh(frame.get(), &board.gpio).size();
  if (stores != static_cast<size_t>(PrescribedStores(pwm_bits, slowdown))) {
    state.SkipWithError("store count differs from the prescribed one");
    return;
  }
  for (auto _ : state) frame->DumpToMatrix(&board.gpio, 0);
  state.counters["stores"] = stores;
  if (with_target) state.counters["target"] = kTargetRatio;
}

// Replays the very stores of one refresh, computed beforehand.
void DumpToMatrixBaseline(benchmark::State &state, int pwm_bits,
                          int slowdown) {
  Board &board = TheBoard();
  std::unique_ptr<Framebuffer> frame = board.Frame(pwm_bits, slowdown);
  const std::vector<Store> stores =
      StoresOfOneRefresh(frame.get(), &board.gpio);
  for (auto _ : state) {
    for (const Store &s : stores) *s.reg = s.value;
  }
  state.counters["stores"] = stores.size();
}

// Stores and loads through the register functions with the emulated board
// off, against plain volatile accesses each followed by one predictable,
// never-taken branch to an out-of-line call: the cost allowed.
constexpr int kAccesses = 1 << 16;

__attribute__((noinline)) void NoteAccess(volatile uint32_t *reg) {
  benchmark::DoNotOptimize(reg);
}

void BM_RegisterStore(benchmark::State &state) {
  Board &board = TheBoard();
  volatile uint32_t *reg = board.gpio_block + 0x1C / 4;
  for (auto _ : state) {
    for (int i = 0; i < kAccesses; ++i) internal::StoreRegister(reg, i);
  }
  state.counters["target"] = 1.1;
}

void BM_RegisterStore_Baseline(benchmark::State &state) {
  Board &board = TheBoard();
  volatile uint32_t *reg = board.gpio_block + 0x1C / 4;
  for (auto _ : state) {
    for (int i = 0; i < kAccesses; ++i) {
      *reg = i;
      if (__builtin_expect(bench_never_set, false)) NoteAccess(reg);
    }
  }
}

void BM_RegisterLoad(benchmark::State &state) {
  Board &board = TheBoard();
  volatile uint32_t *reg = board.gpio_block + 0x34 / 4;
  for (auto _ : state) {
    uint32_t sum = 0;
    for (int i = 0; i < kAccesses; ++i) sum += internal::LoadRegister(reg);
    benchmark::DoNotOptimize(sum);
  }
  state.counters["target"] = 1.1;
}

void BM_RegisterLoad_Baseline(benchmark::State &state) {
  Board &board = TheBoard();
  volatile uint32_t *reg = board.gpio_block + 0x34 / 4;
  for (auto _ : state) {
    uint32_t sum = 0;
    for (int i = 0; i < kAccesses; ++i) {
      if (__builtin_expect(bench_never_set, false)) NoteAccess(reg);
      sum += *reg;
    }
    benchmark::DoNotOptimize(sum);
  }
}

BENCHMARK(BM_RegisterStore);
BENCHMARK(BM_RegisterStore_Baseline);
BENCHMARK(BM_RegisterLoad);
BENCHMARK(BM_RegisterLoad_Baseline);

}  // namespace
}  // namespace rgb_matrix

// The figures, DumpToMatrix1Bit and DumpToMatrix11Bits, at the station's
// slowdown 4; the same at slowdown 1 (the default on a Pi 1 to 3) without a
// target, for comparison.
int main(int argc, char **argv) {
  const struct {
    int pwm_bits;
    int slowdown;
    const char *figure;
  } configurations[] = {{1, 4, "BM_DumpToMatrix1Bit"},
                        {11, 4, "BM_DumpToMatrix11Bits"},
                        {1, 1, "BM_DumpToMatrix1BitSlowdown1"},
                        {11, 1, "BM_DumpToMatrix11BitsSlowdown1"}};
  for (const auto &c : configurations) {
    const std::string figure = c.figure;
    benchmark::RegisterBenchmark(figure.c_str(), rgb_matrix::DumpToMatrix,
                                 c.pwm_bits, c.slowdown, c.slowdown == 4);
    benchmark::RegisterBenchmark((figure + "_Baseline").c_str(),
                                 rgb_matrix::DumpToMatrixBaseline, c.pwm_bits,
                                 c.slowdown);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}