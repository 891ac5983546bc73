// One refresh of a 128 x 64 frame into plain-memory registers, against
// hand-written volatile stores of the same count, in the same order, to
// GPSET0 and GPCLR0.
//
// The frame: the station's panel (mapping "brizel_pinout", ABC shift
// register rows, 32 double rows, 128 columns, one chain), left half white,
// right half black, a pulse generator that does not wait. Judged at GPIO
// slowdown 0, where every store is a distinct write and the figure is the
// loop's own work; slowdown 1 (the default on a Pi 1 to 3) and 4 (the
// station's) are reported, their repeats diluting that work.
// Writes the output prescribes per double row and shown plane, as
// (GPSET0, GPCLR0):
//   white column: clear (clock, other colours), set colours, set clock (2, 1)
//   black column: clear, set clock; the empty set is skipped          (1, 1)
//   end of shifting: clear colours and clock                          (0, 1)
//   row address: 32 x (clear clock, data, set clock), set, clear    (34, 64)
//     (the data line is set for the selected row, cleared for the 31 others)
//   latch: set strobe, clear strobe                                   (1, 1)
// so 64 x (2, 1) + 64 x (1, 1) + (0, 1) + (34, 64) + (1, 1) = (227, 194),
// 421 per plane and double row: with one PWM bit 13472 writes, with 11 PWM
// bits 148192, each issued slowdown + 1 times.
//
// The stores are counted on the very code that is timed: one refresh runs
// with debug watchpoints on the two registers (or, where the kernel refuses
// them, with the register page write-protected and each store stepped), and
// a count other than the prescribed one fails the figure.
#include <linux/hw_breakpoint.h>
#include <linux/perf_event.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include <benchmark/benchmark.h>

#include "framebuffer-internal.h"
#include "gpio.h"
#include "pin-pulser.h"
#include "register-mapping.h"
#include "row-address-setter.h"
#include "system-files.h"
#include "testing/temp-dir.h"

namespace rgb_matrix {
namespace {

using internal::Framebuffer;

constexpr double kTargetRatio = 1.15;
constexpr int kDoubleRows = 32;
constexpr int kColumns = 128;
constexpr size_t kPage = 4096;
constexpr int kSetWord = 0x1C / 4;    // GPSET0
constexpr int kClearWord = 0x28 / 4;  // GPCLR0

class NoWaitPulser : public PinPulser {
 public:
  void SendPulse(int) override {}
};

// The stores of one refresh: how many went to GPSET0 and to GPCLR0, and
// how many elsewhere in the GPIO block.
struct StoreCount {
  long set = 0, clear = 0, other = 0;
  long total() const { return set + clear + other; }
  bool operator==(const StoreCount &o) const {
    return set == o.set && clear == o.clear && other == o.other;
  }
};

// The writes above for this picture (see the top of the file).
StoreCount PrescribedWrites(int pwm_bits) {
  const long times = static_cast<long>(kDoubleRows) * pwm_bits;
  StoreCount count;
  count.set = times * 227;
  count.clear = times * 194;
  return count;
}

StoreCount Times(StoreCount count, int factor) {
  count.set *= factor;
  count.clear *= factor;
  count.other *= factor;
  return count;
}

// Counting the stores into a page of plain memory while a function runs,
// without changing the code that stores.
//
// Debug watchpoints: the kernel counts each hit of a 4-byte word.
bool CountByWatchpoints(volatile uint32_t *block,
                        const std::function<void()> &run, StoreCount *count,
                        std::string *why) {
  int fds[2];
  const int words[2] = {kSetWord, kClearWord};
  for (int i = 0; i < 2; ++i) {
    perf_event_attr attr;
    memset(&attr, 0, sizeof(attr));
    attr.type = PERF_TYPE_BREAKPOINT;
    attr.size = sizeof(attr);
    attr.bp_type = HW_BREAKPOINT_W;
    attr.bp_addr = reinterpret_cast<uintptr_t>(block + words[i]);
    attr.bp_len = HW_BREAKPOINT_LEN_4;
    attr.disabled = 1;
    attr.exclude_kernel = 1;
    attr.exclude_hv = 1;
    fds[i] = static_cast<int>(syscall(SYS_perf_event_open, &attr, 0, -1, -1, 0));
    if (fds[i] < 0) {
      *why = std::string("watchpoints failed: ") + strerror(errno);
      if (i == 1) close(fds[0]);
      return false;
    }
  }
  for (int fd : fds) ioctl(fd, PERF_EVENT_IOC_ENABLE, 0);
  run();
  long hits[2] = {-1, -1};
  for (int i = 0; i < 2; ++i) {
    ioctl(fds[i], PERF_EVENT_IOC_DISABLE, 0);
    long long value = 0;
    if (read(fds[i], &value, sizeof(value)) == sizeof(value)) hits[i] = value;
    close(fds[i]);
  }
  count->set = hits[0];
  count->clear = hits[1];
  // The other words, zero before, tell whether anything else was stored.
  count->other = 0;
  for (size_t w = 0; w < kPage / 4; ++w) {
    if (w != kSetWord && w != kClearWord && block[w] != 0) ++count->other;
  }
  return hits[0] >= 0 && hits[1] >= 0;
}

#if defined(__x86_64__) || defined(__i386__)
// Else the page is write-protected: each store faults, is let through for
// one instruction (the trap flag of x86) and counted by its word.
constexpr bool kCountsByProtection = true;
constexpr int kFlagsRegister = REG_EFL;
volatile uint32_t *g_protected_page;
long g_word_stores[kPage / 4];

void OnProtectedStore(int, siginfo_t *info, void *context) {
  const uintptr_t at = reinterpret_cast<uintptr_t>(info->si_addr);
  const uintptr_t page = reinterpret_cast<uintptr_t>(g_protected_page);
  if (at < page || at >= page + kPage) {
    signal(SIGSEGV, SIG_DFL);  // A real fault: it recurs and ends the run.
    return;
  }
  ++g_word_stores[(at - page) / 4];
  mprotect(const_cast<uint32_t *>(g_protected_page), kPage,
           PROT_READ | PROT_WRITE);
  static_cast<ucontext_t *>(context)->uc_mcontext.gregs[kFlagsRegister] |= 0x100;
}

void OnStep(int, siginfo_t *, void *context) {
  mprotect(const_cast<uint32_t *>(g_protected_page), kPage, PROT_READ);
  static_cast<ucontext_t *>(context)->uc_mcontext.gregs[kFlagsRegister] &= ~0x100;
}

void CountByProtection(volatile uint32_t *block,
                       const std::function<void()> &run, StoreCount *count) {
  struct sigaction fault = {}, step = {}, old_fault, old_step;
  fault.sa_sigaction = OnProtectedStore;
  fault.sa_flags = SA_SIGINFO;
  step.sa_sigaction = OnStep;
  step.sa_flags = SA_SIGINFO;
  sigaction(SIGSEGV, &fault, &old_fault);
  sigaction(SIGTRAP, &step, &old_step);
  memset(g_word_stores, 0, sizeof(g_word_stores));
  g_protected_page = block;
  mprotect(const_cast<uint32_t *>(block), kPage, PROT_READ);
  run();
  mprotect(const_cast<uint32_t *>(block), kPage, PROT_READ | PROT_WRITE);
  sigaction(SIGSEGV, &old_fault, nullptr);
  sigaction(SIGTRAP, &old_step, nullptr);
  *count = StoreCount();
  for (size_t w = 0; w < kPage / 4; ++w) {
    if (w == kSetWord) {
      count->set = g_word_stores[w];
    } else if (w == kClearWord) {
      count->clear = g_word_stores[w];
    } else {
      count->other += g_word_stores[w];
    }
  }
}
#else
// Elsewhere only the watchpoints count: without them the count stays
// unknown and the benchmark says why.
constexpr bool kCountsByProtection = false;
void CountByProtection(volatile uint32_t *, const std::function<void()> &,
                       StoreCount *count) {
  *count = StoreCount();
  count->set = count->clear = -1;
}
#endif

struct Board {
  Board() {
    static const testing_support::TempDir scratch;  // Removed at exit.
    if (scratch.path().empty()) abort();
    root = scratch.path();
    internal::SetSystemRoot(root);  // Nothing of the host's is touched.
    // A page of its own, so that it can be protected while counting.
    void *page = mmap(nullptr, kPage, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (page == MAP_FAILED) abort();
    gpio_block = static_cast<uint32_t *>(page);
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

  // The stores of the timed call, one refresh of `frame`, by register.
  StoreCount CountStores(Framebuffer *frame, std::string *how) {
    memset(gpio_block, 0, kPage);
    const std::function<void()> run = [&] { frame->DumpToMatrix(&gpio, 0); };
    StoreCount count;
    std::string refused;
    if (CountByWatchpoints(gpio_block, run, &count, &refused)) {
      *how = "watchpoints";
    } else {
      memset(gpio_block, 0, kPage);
      CountByProtection(gpio_block, run, &count);
      *how = kCountsByProtection ? "page protection, as " + refused
                                 : "no way to count stores here: " + refused;
    }
    return count;
  }

  std::string root;
  uint32_t *gpio_block;
  uint32_t timer[1024] = {};
  uint32_t pwm[1024] = {};
  uint32_t clk[1024] = {};
  GPIO gpio;
  NoWaitPulser pulser;
  std::unique_ptr<internal::RowAddressSetter> setter;
  internal::PixelDesignatorMap *map = nullptr;
};

// Lives until the process ends (the frame output points into it); its
// root is removed then.
Board &TheBoard() {
  static Board *board = new Board();
  return *board;
}

std::string Describe(const StoreCount &c) {
  return "GPSET0 " + std::to_string(c.set) + ", GPCLR0 " +
         std::to_string(c.clear) + ", elsewhere " + std::to_string(c.other);
}

// The count of the timed refresh, taken once per configuration and run of
// the program (counting stops at every store: seconds for the largest).
const std::string &CountProblem(Framebuffer *frame, int pwm_bits,
                                int slowdown) {
  static std::map<std::pair<int, int>, std::string> problems;
  auto key = std::make_pair(pwm_bits, slowdown);
  auto found = problems.find(key);
  if (found != problems.end()) return found->second;
  std::string how;
  const StoreCount seen = TheBoard().CountStores(frame, &how);
  const StoreCount prescribed = Times(PrescribedWrites(pwm_bits), slowdown + 1);
  std::string problem;
  if (!(seen == prescribed)) {
    problem = "the timed refresh stored " + Describe(seen) + " (by " + how +
              "), the output prescribes " + Describe(prescribed);
  }
  return problems[key] = problem;
}

void DumpToMatrix(benchmark::State &state, int pwm_bits, int slowdown) {
  Board &board = TheBoard();
  std::unique_ptr<Framebuffer> frame = board.Frame(pwm_bits, slowdown);
  const std::string &problem = CountProblem(frame.get(), pwm_bits, slowdown);
  if (!problem.empty()) {
    state.SkipWithError(problem.c_str());
    return;
  }
  for (auto _ : state) frame->DumpToMatrix(&board.gpio, 0);
  const StoreCount writes = PrescribedWrites(pwm_bits);
  state.counters["stores"] = Times(writes, slowdown + 1).total();
  state.counters["writes"] = writes.total();
  state.counters[slowdown == 0 ? "target" : "report_ratio"] =
      slowdown == 0 ? kTargetRatio : 1;
}

// The writes the refresh prescribes, in its own order (the list at the top
// of the file), each issued 1 + kSlowdown times: hand-written volatile
// stores of a value held in a register, nothing read from memory, nothing
// shared with the library's store path. The output's order is part of the
// floor, and it is also the quicker one here: the same count in a strict
// set/clear alternation takes about 7 % longer.
template <int kSlowdown>
void DumpToMatrixBaseline(benchmark::State &state, int pwm_bits) {
  Board &board = TheBoard();
  volatile uint32_t *const set = board.gpio_block + kSetWord;
  volatile uint32_t *const clear = board.gpio_block + kClearWord;
  volatile uint32_t *const set_or_clear[2] = {clear, set};
  uint32_t value = Framebuffer::hardware_mapping()->clock;
  benchmark::DoNotOptimize(value);
  auto store = [value](volatile uint32_t *reg) {
#pragma GCC unroll 8
    for (int r = 0; r <= kSlowdown; ++r) *reg = value;
  };
  for (auto _ : state) {
    for (int row = 0; row < kDoubleRows; ++row) {
      const int selected = kDoubleRows - 1 - row;
      for (int plane = 0; plane < pwm_bits; ++plane) {
        for (int x = 0; x < kColumns / 2; ++x) {  // White: clear, colours, clock.
          store(clear);
          store(set);
          store(set);
        }
        for (int x = kColumns / 2; x < kColumns; ++x) {  // Black: clear, clock.
          store(clear);
          store(set);
        }
        store(clear);  // End of shifting.
        for (int i = 0; i < kDoubleRows; ++i) {  // Row address.
          store(clear);
          store(set_or_clear[i == selected]);
          store(set);
        }
        store(set);
        store(clear);
        store(set);  // Latch.
        store(clear);
      }
    }
  }
  state.counters["stores"] = Times(PrescribedWrites(pwm_bits), kSlowdown + 1).total();
}

}  // namespace
}  // namespace rgb_matrix

// DumpToMatrix1Bit and DumpToMatrix11Bits at slowdown 0, judged; the same
// at slowdown 1 and 4, reported.
int main(int argc, char **argv) {
  const struct {
    int slowdown;
    const char *suffix;
    void (*baseline)(benchmark::State &, int);
  } slowdowns[] = {{0, "", rgb_matrix::DumpToMatrixBaseline<0>},
                   {1, "Slowdown1", rgb_matrix::DumpToMatrixBaseline<1>},
                   {4, "Slowdown4", rgb_matrix::DumpToMatrixBaseline<4>}};
  for (const auto &s : slowdowns) {
    for (int pwm_bits : {1, 11}) {
      const std::string figure = std::string("BM_DumpToMatrix") +
                                 (pwm_bits == 1 ? "1Bit" : "11Bits") + s.suffix;
      benchmark::RegisterBenchmark(figure.c_str(), rgb_matrix::DumpToMatrix,
                                   pwm_bits, s.slowdown);
      benchmark::RegisterBenchmark((figure + "_Baseline").c_str(), s.baseline,
                                   pwm_bits);
    }
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
