// The frame store against the plainest code doing the same memory work:
// Clear and Fill against memset, CopyFrom and Deserialize against memcpy,
// SetPixel over a whole frame against the read-modify-writes of each
// pixel's plane words alone. Each checks afterwards that every word of every
// plane holds what it wrote.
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

// The station's pins: upper half red 11, green 27, blue 7; lower half 21,
// 19, 10.
constexpr gpio_bits_t kUpperPins[3] = {1u << 11, 1u << 27, 1u << 7};
constexpr gpio_bits_t kLowerPins[3] = {1u << 21, 1u << 19, 1u << 10};

// Plane p's word of a column whose upper pixel is `upper` and lower pixel
// `lower` (red, green, blue): without luminance correction, at full
// brightness, channel value v is shown as the 11-bit v << 3, plane p lit
// when its bit p is.
gpio_bits_t PlaneWord(const uint8_t upper[3], const uint8_t lower[3], int p) {
  gpio_bits_t word = 0;
  for (int c = 0; c < 3; ++c) {
    if (((upper[c] << 3) >> p) & 1) word |= kUpperPins[c];
    if (((lower[c] << 3) >> p) & 1) word |= kLowerPins[c];
  }
  return word;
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
  // Whatever ran before must not pass the check below: every word of
  // every plane must be rewritten.
  memset(f.raw(), 0xff, f.fb()->buffer_size());
  f.fb()->set_luminance_correct(false);  // The same code; words computable.
  for (auto _ : state) {
    f.fb()->Fill(255, 128, 7);
    benchmark::ClobberMemory();
  }
  const uint8_t colour[3] = {255, 128, 7};
  bool filled = true;
  for (int row = 0; row < kRows / 2; ++row) {
    for (int p = 0; p < kBitPlanes; ++p) {
      const gpio_bits_t word = PlaneWord(colour, colour, p);
      const gpio_bits_t *words =
          f.raw() + (static_cast<size_t>(row) * kBitPlanes + p) * kColumns;
      for (int x = 0; x < kColumns; ++x) filled &= words[x] == word;
    }
  }
  f.fb()->set_luminance_correct(true);
  if (!filled) state.SkipWithError("a plane word differs from the colour filled");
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

// The channels of the picture at (x, y) in frame k.
inline void PictureColour(int x, int y, int k, uint8_t rgb[3]) {
  rgb[0] = Shade(x, y, k);
  rgb[1] = Shade(y, x, k);
  rgb[2] = Shade(x, x, k);
}

// Whether every word of every plane holds the picture of frame k.
bool HoldsPicture(StationFrame *f, int k) {
  for (int row = 0; row < kRows / 2; ++row) {
    for (int p = 0; p < kBitPlanes; ++p) {
      const gpio_bits_t *words =
          f->raw() + (static_cast<size_t>(row) * kBitPlanes + p) * kColumns;
      for (int x = 0; x < kColumns; ++x) {
        uint8_t upper[3], lower[3];
        PictureColour(x, row, k, upper);
        PictureColour(x, row + kRows / 2, k, lower);
        if (words[x] != PlaneWord(upper, lower, p)) return false;
      }
    }
  }
  return true;
}

// The pictures SetPixel draws in turn, frame k drawing picture k % 2: read
// from memory, so that the loop's own state fits in registers (colours
// counted along the loop were kept on the stack, a store per pixel that
// the floor does not make).
struct Pictures {
  Pictures() {
    for (int k = 0; k < 2; ++k) {
      for (int y = 0; y < kRows; ++y) {
        for (int x = 0; x < kColumns; ++x) {
          PictureColour(x, y, k, rgb[k][y][x]);
        }
      }
    }
  }
  uint8_t rgb[2][kRows][kColumns][3];
};

// One frame's drawing, out of line so that its few values stay in
// registers across the calls.
__attribute__((noinline)) void DrawPicture(
    Framebuffer *fb, const uint8_t (*picture)[kColumns][3]) {
  for (int y = 0; y < kRows; ++y) {
    for (int x = 0; x < kColumns; ++x) {
      const uint8_t *rgb = picture[y][x];
      fb->SetPixel(x, y, rgb[0], rgb[1], rgb[2]);
    }
  }
}

void BM_SetPixel(benchmark::State &state) {
  StationFrame f;
  Framebuffer *fb = f.fb();
  fb->set_luminance_correct(false);  // The same code; a picture computable.
  fb->Fill(255, 255, 255);  // Every plane's word must be rewritten.
  static const Pictures pictures;
  int k = 0;
  for (auto _ : state) {
    ++k;
    DrawPicture(fb, pictures.rgb[k % 2]);
    benchmark::ClobberMemory();
  }
  if (!HoldsPicture(&f, k % 2)) {
    state.SkipWithError("a plane word differs from the picture drawn");
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kRows *
                          kColumns);
  state.counters["target"] = 1.5;
}
BENCHMARK(BM_SetPixel);

// The floor of SetPixel: the read-modify-writes of one pixel's eleven plane
// words, with the address of its top plane's word, the mask that clears its
// pins and the pins to set handed in (no map, colour or plane look-up). Out
// of line and called once per pixel, as SetPixel is. All words are read
// before the first is written, the quickest order: the planes lie 512 bytes
// apart, so words 8 planes apart share their low 12 address bits, and a
// read that follows a write to the other waits for it.
__attribute__((noinline)) void RewritePlaneWords(gpio_bits_t *top,
                                                 gpio_bits_t mask,
                                                 gpio_bits_t pins) {
  gpio_bits_t words[kBitPlanes];
  for (int p = 0; p < kBitPlanes; ++p) words[p] = top[-p * kColumns];
  for (int p = 0; p < kBitPlanes; ++p) {
    top[-p * kColumns] = (words[p] & mask) | pins;
  }
}

void BM_SetPixel_Baseline(benchmark::State &state) {
  StationFrame f;
  gpio_bits_t pins = kUpperPins[0];
  benchmark::DoNotOptimize(pins);
  for (auto _ : state) {
    gpio_bits_t *const planes = f.raw();
    for (int y = 0; y < kRows; ++y) {
      const gpio_bits_t mask = y < kRows / 2
          ? ~(kUpperPins[0] | kUpperPins[1] | kUpperPins[2])
          : ~(kLowerPins[0] | kLowerPins[1] | kLowerPins[2]);
      gpio_bits_t *const row =
          planes + static_cast<size_t>(y % (kRows / 2)) * kBitPlanes * kColumns;
      gpio_bits_t *const top = row + (kBitPlanes - 1) * kColumns;
      for (int x = 0; x < kColumns; ++x) RewritePlaneWords(top + x, mask, pins);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kRows *
                          kColumns);
}
BENCHMARK(BM_SetPixel_Baseline);

}  // namespace
}  // namespace internal
}  // namespace rgb_matrix

BENCHMARK_MAIN();
