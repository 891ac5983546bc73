// One refresh of a 128 x 64 frame into plain-memory registers, against a
// bare loop issuing as many stores to GPSET0 and GPCLR0; and the cost of
// letting the emulated board watch register accesses while it is off.
//
// The frame: the station's panel (mapping "brizel_pinout", ABC shift
// register rows, 32 double rows, 128 columns, one chain), left half white,
// right half black, a pulse generator that does not wait; GPIO slowdown 4
// (the station's), and 1 (the default on a Pi 1 to 3) for comparison.
// Stores the output prescribes per double row and shown plane, as
// (GPSET0, GPCLR0):
//   white column: clear (clock, other colours), set colours, set clock (2, 1)
//   black column: clear, set clock; the empty set is skipped          (1, 1)
//   end of shifting: clear colours and clock                          (0, 1)
//   row address: 32 x (clear clock, data, set clock), set, clear    (34, 64)
//     (the data line is set for the selected row, cleared for the 31 others)
//   latch: set strobe, clear strobe                                   (1, 1)
// so 64 x (2, 1) + 64 x (1, 1) + (0, 1) + (34, 64) + (1, 1) = (227, 194),
// 421 per plane and double row, each store issued slowdown + 1 times: with
// one PWM bit 26944 (slowdown 1) or 67360 (4) stores, with 11 PWM bits
// 296384 or 740960.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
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
#include "testing/store-record.h"

// Outside any namespace: the compiler must load it like the library's flag.
bool bench_never_set = false;

namespace rgb_matrix {
namespace {

using internal::Framebuffer;

constexpr double kTargetRatio = 1.25;
constexpr int kDoubleRows = 32;
constexpr int kColumns = 128;

class NoWaitPulser : public PinPulser {
 public:
  void SendPulse(int) override {}
};

// The stores of one refresh: how many went to GPSET0 and to GPCLR0, and
// how many elsewhere.
struct StoreCount {
  long set = 0, clear = 0, other = 0;
  long total() const { return set + clear + other; }
};

// The count above for this picture (see the top of the file).
StoreCount PrescribedStores(int pwm_bits, int slowdown) {
  const long times = static_cast<long>(kDoubleRows) * pwm_bits * (slowdown + 1);
  StoreCount count;
  count.set = times * 227;
  count.clear = times * 194;
  return count;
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

  volatile uint32_t *gpset() { return gpio_block + 0x1C / 4; }
  volatile uint32_t *gpclr() { return gpio_block + 0x28 / 4; }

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

// Lives until the process ends (the frame output points into it); its
// empty root is removed then.
Board &TheBoard() {
  static Board *board = [] {
    Board *b = new Board();
    atexit([] { rmdir(TheBoard().root.c_str()); });
    return b;
  }();
  return *board;
}

// The stores of one refresh of `frame`, counted by register.
StoreCount CountStores(Framebuffer *frame, Board *board) {
  testing::StoreRecord record(testing::StoreRecord::kCountOnly);
  frame->DumpToMatrix(&board->gpio, 0);
  StoreCount count;
  count.set = static_cast<long>(record.StoreCountTo(board->gpset()));
  count.clear = static_cast<long>(record.StoreCountTo(board->gpclr()));
  count.other = static_cast<long>(record.StoreCount()) - count.set - count.clear;
  return count;
}

void DumpToMatrix(benchmark::State &state, int pwm_bits, int slowdown,
                  bool with_target) {
  Board &board = TheBoard();
  std::unique_ptr<Framebuffer> frame = board.Frame(pwm_bits, slowdown);
  const StoreCount prescribed = PrescribedStores(pwm_bits, slowdown);
  const StoreCount seen = CountStores(frame.get(), &board);
  if (seen.set != prescribed.set || seen.clear != prescribed.clear ||
      seen.other != 0) {
    const std::string message =
        "stores differ from the prescribed ones: GPSET0 " +
        std::to_string(seen.set) + " (" + std::to_string(prescribed.set) +
        "), GPCLR0 " + std::to_string(seen.clear) + " (" +
        std::to_string(prescribed.clear) + "), elsewhere " +
        std::to_string(seen.other) + " (0)";
    state.SkipWithError(message.c_str());
    return;
  }
  for (auto _ : state) frame->DumpToMatrix(&board.gpio, 0);
  state.counters["stores"] = seen.total();
  state.counters[with_target ? "target" : "report_ratio"] =
      with_target ? kTargetRatio : 1;
}

// As many stores to GPSET0 and GPCLR0 as the refresh prescribes, in a bare
// loop whose values stay in registers: nothing is read from memory. Each
// value is stored 1 + kSlowdown times in a row, as the slowdown has it.
template <int kSlowdown>
void DumpToMatrixBaseline(benchmark::State &state, int pwm_bits) {
  Board &board = TheBoard();
  const StoreCount prescribed = PrescribedStores(pwm_bits, kSlowdown);
  const long sets = prescribed.set / (kSlowdown + 1);
  const long clears = prescribed.clear / (kSlowdown + 1);
  const long pairs = std::min(sets, clears);
  volatile uint32_t *const set = board.gpset();
  volatile uint32_t *const clear = board.gpclr();
  uint32_t value = Framebuffer::hardware_mapping()->clock;
  benchmark::DoNotOptimize(value);
  for (auto _ : state) {
    for (long i = 0; i < pairs; ++i) {
      internal::StoreRegisterUnobserved<kSlowdown>(clear, value);
      internal::StoreRegisterUnobserved<kSlowdown>(set, value);
    }
    for (long i = pairs; i < sets; ++i) {
      internal::StoreRegisterUnobserved<kSlowdown>(set, value);
    }
    for (long i = pairs; i < clears; ++i) {
      internal::StoreRegisterUnobserved<kSlowdown>(clear, value);
    }
  }
  state.counters["stores"] = prescribed.total();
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
    void (*baseline)(benchmark::State &, int);
  } configurations[] = {
      {1, 4, "BM_DumpToMatrix1Bit", rgb_matrix::DumpToMatrixBaseline<4>},
      {11, 4, "BM_DumpToMatrix11Bits", rgb_matrix::DumpToMatrixBaseline<4>},
      {1, 1, "BM_DumpToMatrix1BitSlowdown1",
       rgb_matrix::DumpToMatrixBaseline<1>},
      {11, 1, "BM_DumpToMatrix11BitsSlowdown1",
       rgb_matrix::DumpToMatrixBaseline<1>}};
  for (const auto &c : configurations) {
    const std::string figure = c.figure;
    benchmark::RegisterBenchmark(figure.c_str(), rgb_matrix::DumpToMatrix,
                                 c.pwm_bits, c.slowdown, c.slowdown == 4);
    benchmark::RegisterBenchmark((figure + "_Baseline").c_str(), c.baseline,
                                 c.pwm_bits);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
