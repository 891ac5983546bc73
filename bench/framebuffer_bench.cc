// The frame store against the plainest code doing the same memory work:
// Clear and Fill against memset, CopyFrom and Deserialize against memcpy,
// SetPixel over a whole frame against a loop doing the same word updates
// without map or colour look-ups. Each checks afterwards that the frame
// holds what it wrote.
#include <benchmark/benchmark.h>
#include <string.h>

#include "framebuffer-internal.h"

namespace rgb_matrix {
namespace internal {
namespace {

constexpr int kRows = 64;
constexpr int kColumns = 128;

// The station's panel: one 128 x 64 frame with 11 planes.
class StationFrame {
 public:
  StationFrame() {
    Framebuffer::InitHardwareMapping("brizel_pinout");
    fb_ = new Framebuffer(kRows, kColumns, 1, 0, "RGB", false, &map_);
  }
  ~StationFrame() {
    delete fb_;
    delete map_;
  }
  Framebuffer *fb() { return fb_; }
  size_t words() const { return fb_->buffer_size() / sizeof(gpio_bits_t); }
  // The frame's own buffer, so baselines work on the very same memory.
  gpio_bits_t *raw() { return const_cast<gpio_bits_t *>(fb_->bitplane_buffer()); }

  // Whether every word of the buffer is `word`.
  bool AllWords(gpio_bits_t word) {
    for (size_t i = 0; i < words(); ++i) {
      if (raw()[i] != word) return false;
    }
    return true;
  }
  // Whether the top plane of every double row lights an upper and a lower
  // pin of the station's panel (red, green or blue of each half), and no
  // word holds any other pin: a picture was drawn into the whole frame.
  bool TopPlanesLit() {
    const gpio_bits_t upper = (1u << 11) | (1u << 27) | (1u << 7);
    const gpio_bits_t lower = (1u << 21) | (1u << 19) | (1u << 10);
    for (size_t i = 0; i < words(); ++i) {
      if (raw()[i] & ~(upper | lower)) return false;
    }
    for (int row = 0; row < kRows / 2; ++row) {
      const gpio_bits_t *top =
          raw() + (static_cast<size_t>(row) * kBitPlanes + kBitPlanes - 1) *
                      kColumns;
      gpio_bits_t any = 0;
      for (int x = 0; x < kColumns; ++x) any |= top[x];
      if (!(any & upper) || !(any & lower)) return false;
    }
    return true;
  }

 private:
  PixelDesignatorMap *map_ = NULL;
  Framebuffer *fb_;
};

// The frames the memory benchmarks and their baselines share for the whole
// run: both sides then work on the same pages, whose places in the cache
// would otherwise differ from one repetition to the next.
StationFrame &SharedFrame(int which) {
  static StationFrame frames[2];
  return frames[which];
}

void SetBytes(benchmark::State &state, size_t bytes) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes);
}

void BM_Clear(benchmark::State &state) {
  StationFrame &f = SharedFrame(0);
  f.fb()->Fill(255, 255, 255);
  for (auto _ : state) {
    f.fb()->Clear();
    benchmark::ClobberMemory();
  }
  if (!f.AllWords(0)) state.SkipWithError("Clear left lit words");
  SetBytes(state, f.fb()->buffer_size());
  state.counters["target"] = 1.05;
}
BENCHMARK(BM_Clear);

void BM_Clear_Baseline(benchmark::State &state) {
  StationFrame &f = SharedFrame(0);
  for (auto _ : state) {
    benchmark::DoNotOptimize(f.raw());
    memset(f.raw(), 0, f.fb()->buffer_size());
    benchmark::ClobberMemory();
  }
  SetBytes(state, f.fb()->buffer_size());
}
BENCHMARK(BM_Clear_Baseline);

void BM_Fill(benchmark::State &state) {
  StationFrame &f = SharedFrame(0);
  f.fb()->Clear();  // Whatever ran before must not pass the check below.
  for (auto _ : state) {
    f.fb()->Fill(255, 128, 7);
    benchmark::ClobberMemory();
  }
  // Red at full scale lights both red pins (11 and 21) in every plane.
  const gpio_bits_t red = (1u << 11) | (1u << 21);
  bool filled = true;
  for (size_t i = 0; i < f.words(); ++i) filled &= (f.raw()[i] & red) == red;
  if (!filled) state.SkipWithError("Fill left words without red");
  SetBytes(state, f.fb()->buffer_size());
  state.counters["target"] = 1.3;
}
BENCHMARK(BM_Fill);

void BM_Fill_Baseline(benchmark::State &state) {
  StationFrame &f = SharedFrame(0);
  for (auto _ : state) {
    benchmark::DoNotOptimize(f.raw());
    memset(f.raw(), 0x5a, f.fb()->buffer_size());
    benchmark::ClobberMemory();
  }
  SetBytes(state, f.fb()->buffer_size());
}
BENCHMARK(BM_Fill_Baseline);

// Whether the two frames hold the same words.
bool SameWords(StationFrame *a, StationFrame *b) {
  return memcmp(a->raw(), b->raw(), a->fb()->buffer_size()) == 0;
}

void BM_CopyFrom(benchmark::State &state) {
  StationFrame &from = SharedFrame(0), &to = SharedFrame(1);
  from.fb()->Fill(1, 2, 3);
  to.fb()->Clear();  // Whatever ran before must not pass the check below.
  for (auto _ : state) {
    to.fb()->CopyFrom(from.fb());
    benchmark::ClobberMemory();
  }
  if (!SameWords(&from, &to)) state.SkipWithError("CopyFrom copied nothing");
  SetBytes(state, from.fb()->buffer_size());
  state.counters["target"] = 1.1;
}
BENCHMARK(BM_CopyFrom);

// memcpy between the buffers of two frames.
void MemcpyBaseline(benchmark::State &state) {
  StationFrame &from = SharedFrame(0), &to = SharedFrame(1);
  from.fb()->Fill(1, 2, 3);
  for (auto _ : state) {
    benchmark::DoNotOptimize(from.raw());
    memcpy(to.raw(), from.raw(), from.fb()->buffer_size());
    benchmark::ClobberMemory();
  }
  SetBytes(state, from.fb()->buffer_size());
}

void BM_CopyFrom_Baseline(benchmark::State &state) { MemcpyBaseline(state); }
BENCHMARK(BM_CopyFrom_Baseline);

void BM_Deserialize(benchmark::State &state) {
  StationFrame &from = SharedFrame(0), &to = SharedFrame(1);
  from.fb()->Fill(1, 2, 3);
  to.fb()->Clear();  // Whatever ran before must not pass the check below.
  const char *data;
  size_t len;
  from.fb()->Serialize(&data, &len);
  bool ok = true;
  for (auto _ : state) {
    ok &= to.fb()->Deserialize(data, len);
    benchmark::ClobberMemory();
  }
  if (!ok || !SameWords(&from, &to)) {
    state.SkipWithError("Deserialize refused the frame or copied nothing");
  }
  SetBytes(state, len);
  state.counters["target"] = 1.1;
}
BENCHMARK(BM_Deserialize);

void BM_Deserialize_Baseline(benchmark::State &state) { MemcpyBaseline(state); }
BENCHMARK(BM_Deserialize_Baseline);

// A picture that differs from pixel to pixel, so no colour repeats trivially.
inline uint8_t Shade(int x, int y, int k) {
  return static_cast<uint8_t>(x * 2 + y * 3 + k);
}

void BM_SetPixel(benchmark::State &state) {
  StationFrame f;
  Framebuffer *fb = f.fb();
  int k = 0;
  for (auto _ : state) {
    for (int y = 0; y < kRows; ++y) {
      for (int x = 0; x < kColumns; ++x) {
        fb->SetPixel(x, y, Shade(x, y, k), Shade(y, x, k), Shade(x, x, k));
      }
    }
    ++k;
    benchmark::ClobberMemory();
  }
  if (!f.TopPlanesLit()) state.SkipWithError("SetPixel drew no picture");
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kRows *
                          kColumns);
  state.counters["target"] = 1.5;
}
BENCHMARK(BM_SetPixel);

// SetPixel's work once the map and the colour tables have been read: the
// 11 read-modify-write updates of one pixel's words, from the masks it is
// handed (its three pins and the mask that clears them) and the 11-bit
// channel values packed into one argument, so that all arguments arrive in
// registers. Out of line and called once per pixel, as SetPixel is.
__attribute__((noinline)) void UpdatePixelWords(gpio_bits_t *word,
                                                gpio_bits_t mask,
                                                gpio_bits_t r_pin,
                                                gpio_bits_t g_pin,
                                                gpio_bits_t b_pin,
                                                uint64_t rgb) {
  const uint32_t r = rgb & 0xffff, g = (rgb >> 16) & 0xffff, b = rgb >> 32;
  for (int p = 0; p < kBitPlanes; ++p, word += kColumns) {
    *word = (*word & mask) | ((0u - ((r >> p) & 1u)) & r_pin) |
            ((0u - ((g >> p) & 1u)) & g_pin) | ((0u - ((b >> p) & 1u)) & b_pin);
  }
}

// The same picture as BM_SetPixel, the 8-bit value standing in for the
// 11-bit one; the word index and pins of the station's panel computed in
// place.
void BM_SetPixel_Baseline(benchmark::State &state) {
  StationFrame f;
  int k = 0;
  for (auto _ : state) {
    gpio_bits_t *const planes = f.raw();
    for (int y = 0; y < kRows; ++y) {
      // The station's pins: upper half 11, 27, 7; lower half 21, 19, 10.
      const bool upper = y < kRows / 2;
      const gpio_bits_t r_pin = upper ? 1u << 11 : 1u << 21;
      const gpio_bits_t g_pin = upper ? 1u << 27 : 1u << 19;
      const gpio_bits_t b_pin = upper ? 1u << 7 : 1u << 10;
      const gpio_bits_t mask = ~(r_pin | g_pin | b_pin);
      gpio_bits_t *const row = planes + (y % (kRows / 2)) * kBitPlanes * kColumns;
      for (int x = 0; x < kColumns; ++x) {
        const uint64_t rgb = (uint64_t{Shade(x, y, k)} << 3) |
                             (uint64_t{Shade(y, x, k)} << 19) |
                             (uint64_t{Shade(x, x, k)} << 35);
        UpdatePixelWords(row + x, mask, r_pin, g_pin, b_pin, rgb);
      }
    }
    ++k;
    benchmark::ClobberMemory();
  }
  if (!f.TopPlanesLit()) state.SkipWithError("the baseline drew no picture");
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kRows *
                          kColumns);
}
BENCHMARK(BM_SetPixel_Baseline);

}  // namespace
}  // namespace internal
}  // namespace rgb_matrix

BENCHMARK_MAIN();
