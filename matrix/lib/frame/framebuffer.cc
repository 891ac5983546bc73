// The bit-plane frame store: colours become GPIO words when they are
// written, so that output only copies words to the pins.
#include <ctype.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <new>

#include "fatal-assert.h"
#include "framebuffer-internal.h"
#include "thread-sanitizer.h"
#include "led-matrix.h"

#if defined(__x86_64__) && defined(__ELF__)
#include <immintrin.h>
#endif

namespace rgb_matrix {
namespace internal {

const struct HardwareMapping *Framebuffer::hardware_mapping_ = NULL;
RowAddressSetter *Framebuffer::row_setter_ = NULL;

namespace {

typedef uint16_t LuminanceTable[100][256];

// The six colour pins of every chain, upper half first.
struct ChainPins {
  gpio_bits_t HardwareMapping::*r1, HardwareMapping::*g1, HardwareMapping::*b1;
  gpio_bits_t HardwareMapping::*r2, HardwareMapping::*g2, HardwareMapping::*b2;
};
constexpr int kMaxChains = 6;
// Whether frames made from now on may write pixels the wide way.
bool wide_plane_writes_allowed = true;
constexpr std::align_val_t kBufferAlignment{64};
const ChainPins kChainPins[kMaxChains] = {
    {&HardwareMapping::p0_r1, &HardwareMapping::p0_g1, &HardwareMapping::p0_b1,
     &HardwareMapping::p0_r2, &HardwareMapping::p0_g2, &HardwareMapping::p0_b2},
    {&HardwareMapping::p1_r1, &HardwareMapping::p1_g1, &HardwareMapping::p1_b1,
     &HardwareMapping::p1_r2, &HardwareMapping::p1_g2, &HardwareMapping::p1_b2},
    {&HardwareMapping::p2_r1, &HardwareMapping::p2_g1, &HardwareMapping::p2_b1,
     &HardwareMapping::p2_r2, &HardwareMapping::p2_g2, &HardwareMapping::p2_b2},
    {&HardwareMapping::p3_r1, &HardwareMapping::p3_g1, &HardwareMapping::p3_b1,
     &HardwareMapping::p3_r2, &HardwareMapping::p3_g2, &HardwareMapping::p3_b2},
    {&HardwareMapping::p4_r1, &HardwareMapping::p4_g1, &HardwareMapping::p4_b1,
     &HardwareMapping::p4_r2, &HardwareMapping::p4_g2, &HardwareMapping::p4_b2},
    {&HardwareMapping::p5_r1, &HardwareMapping::p5_g1, &HardwareMapping::p5_b1,
     &HardwareMapping::p5_r2, &HardwareMapping::p5_g2, &HardwareMapping::p5_b2},
};

// CIE 1931 lightness to luminance, scaled to 11 bits, per brightness step.
void CreateLuminanceCIE1931LookupTable(LuminanceTable *table) {
  for (int v = 0; v < 256; ++v) {
    for (int b = 1; b <= 100; ++b) {
      const float lightness = b * v / 255.0f;
      double luminance;
      if (lightness <= 8) {
        luminance = lightness / 902.3;
      } else {
        const double t = (lightness + 16) / 116.0;
        luminance = t * t * t;
      }
      (*table)[b - 1][v] = static_cast<uint16_t>(
          roundf(static_cast<float>(luminance * ((1 << kBitPlanes) - 1))));
    }
  }
}

// Built on the first framebuffer's construction, so SetPixel needs no guard.
const LuminanceTable *luminance_lookup = NULL;
std::once_flag luminance_once;

void InitLuminanceLookup() {
  std::call_once(luminance_once, []() {
    static LuminanceTable table;
    CreateLuminanceCIE1931LookupTable(&table);
    luminance_lookup = &table;
  });
}

}  // namespace

PixelDesignatorMap::PixelDesignatorMap(int width, int height,
                                       const PixelDesignator &fill_bits)
    : width_(width),
      height_(height),
      fill_bits_(fill_bits),
      buffer_(new PixelDesignator[static_cast<size_t>(width) * height]) {}

PixelDesignatorMap::~PixelDesignatorMap() { delete[] buffer_; }

HardwareMapping *Framebuffer::FindHardwareMapping(const char *named_hardware) {
  if (named_hardware == NULL || *named_hardware == '\0') {
    named_hardware = "regular";
  }
  struct HardwareMapping *mapping = NULL;
  for (HardwareMapping *it = matrix_hardware_mappings; it->name; ++it) {
    if (strcasecmp(it->name, named_hardware) == 0) {
      mapping = it;
      break;
    }
  }
  if (!mapping) {
    fprintf(stderr, "There is no hardware mapping named '%s'.\nAvailable: ",
            named_hardware);
    for (HardwareMapping *it = matrix_hardware_mappings; it->name; ++it) {
      if (it != matrix_hardware_mappings) fprintf(stderr, ", ");
      fprintf(stderr, "'%s'", it->name);
    }
    fprintf(stderr, "\n");
    return NULL;
  }
  if (mapping->max_parallel_chains == 0) {
    // Blue is not looked at: some boards share one blue line.
    for (const ChainPins &pins : kChainPins) {
      if (mapping->*pins.r1 || mapping->*pins.g1 || mapping->*pins.r2 ||
          mapping->*pins.g2) {
        ++mapping->max_parallel_chains;
      }
    }
  }
  return mapping;
}

void Framebuffer::InitHardwareMapping(const char *named_hardware) {
  HardwareMapping *mapping = FindHardwareMapping(named_hardware);
  if (!mapping) abort();
  hardware_mapping_ = mapping;
}

bool Framebuffer::DrivesParallelChains(const HardwareMapping &mapping,
                                       int parallel) {
  if (parallel <= mapping.max_parallel_chains) return true;
  fprintf(stderr,
          "The %s GPIO mapping only supports %d parallel chain%s, "
          "but %d was requested.\n",
          mapping.name, mapping.max_parallel_chains,
          mapping.max_parallel_chains > 1 ? "s" : "", parallel);
  return false;
}

gpio_bits_t Framebuffer::GetGpioFromLedSequence(char colour,
                                                const char *led_sequence,
                                                gpio_bits_t default_r,
                                                gpio_bits_t default_g,
                                                gpio_bits_t default_b) {
  const char *pos = strchr(led_sequence, colour);
  if (pos == NULL) pos = strchr(led_sequence, tolower(colour));
  if (pos == NULL) {
    fprintf(stderr, "LED sequence '%s' does not contain any '%c'.\n",
            led_sequence, colour);
    abort();
  }
  switch (pos - led_sequence) {
    case 1:
      return default_g;
    case 2:
      return default_b;
    default:
      return default_r;
  }
}

Framebuffer::Framebuffer(int rows, int columns, int parallel, int scan_mode,
                         const char *led_sequence, bool inverse_color,
                         PixelDesignatorMap **mapper)
    : rows_(rows),
      parallel_(parallel),
      height_(rows * parallel),
      columns_(columns),
      scan_mode_(scan_mode),
      inverse_color_(inverse_color),
      pwm_bits_(kBitPlanes),
      do_luminance_correct_(true),
      brightness_(100),
      double_rows_(rows / 2),
      buffer_size_(static_cast<size_t>(double_rows_) * columns_ * kBitPlanes *
                   sizeof(gpio_bits_t)),
      bitplane_buffer_(NULL),
      shared_mapper_(mapper),
      pixels_(),
      wide_writes_allowed_(wide_plane_writes_allowed),
      wide_writer_(NULL) {
  RGBM_ASSERT(hardware_mapping_ != NULL);
  RGBM_ASSERT(shared_mapper_ != NULL);
  // clang-format off
  RGBM_ASSERT(rows_ >=4 && rows_ <= 64 && rows_ % 2 == 0);
  // clang-format on
  if (!DrivesParallelChains(*hardware_mapping_, parallel)) abort();
  RGBM_ASSERT(parallel >= 1 && parallel <= 6);

  InitLuminanceLookup();
  // On cache-line boundaries: a wide store that straddles two lines costs
  // two, and the buffer is written whole by every Fill and Clear.
  bitplane_buffer_ = new (kBufferAlignment)
      gpio_bits_t[buffer_size_ / sizeof(gpio_bits_t)];

  if (*shared_mapper_ == NULL) {
    const HardwareMapping &h = *hardware_mapping_;
    gpio_bits_t all_r = 0, all_g = 0, all_b = 0;
    for (const ChainPins &pins : kChainPins) {
      all_r |= h.*pins.r1 | h.*pins.r2;
      all_g |= h.*pins.g1 | h.*pins.g2;
      all_b |= h.*pins.b1 | h.*pins.b2;
    }
    PixelDesignator fill_bits;
    fill_bits.r_bit =
        GetGpioFromLedSequence('R', led_sequence, all_r, all_g, all_b);
    fill_bits.g_bit =
        GetGpioFromLedSequence('G', led_sequence, all_r, all_g, all_b);
    fill_bits.b_bit =
        GetGpioFromLedSequence('B', led_sequence, all_r, all_g, all_b);

    *shared_mapper_ = new PixelDesignatorMap(columns_, height_, fill_bits);
    for (int y = 0; y < height_; ++y) {
      for (int x = 0; x < columns_; ++x) {
        InitDefaultDesignator(x, y, led_sequence, (*shared_mapper_)->get(x, y));
      }
    }
  }
  pixels_.planes = bitplane_buffer_;
  pixels_.columns = columns_;
  MapChanged();
  UpdatePlaneValues();

  Clear();
}

void Framebuffer::MapChanged() {
  PixelDesignatorMap *const map = *shared_mapper_;
  pixels_.width = map->width();
  pixels_.height = map->height();
  pixels_.designators = map->designators();
  pixels_.plain = FindPinBands();
  ChooseWideWriter();
}

bool Framebuffer::FindPinBands() {
  const PixelDesignator *const map = pixels_.designators;
  if (pixels_.width != columns_ || pixels_.height != height_ ||
      height_ / double_rows_ > PixelWriteState::kMaxPinBands) {
    return false;
  }
  for (int y = 0; y < height_; ++y) {
    const PixelDesignator *const row = map + static_cast<size_t>(y) * columns_;
    PixelDesignator &pins = pixels_.bands[y / double_rows_];
    if (y % double_rows_ == 0) pins = row[0];
    for (int x = 0; x < columns_; ++x) {
      const PixelDesignator &d = row[x];
      if (d.gpio_word != PlainWord(x, y) || d.r_bit != pins.r_bit ||
          d.g_bit != pins.g_bit || d.b_bit != pins.b_bit ||
          d.mask != pins.mask) {
        return false;
      }
    }
  }
  return true;
}

Framebuffer::~Framebuffer() {
  operator delete[](bitplane_buffer_, kBufferAlignment);
}

void Framebuffer::InitDefaultDesignator(int x, int y, const char *seq,
                                        PixelDesignator *d) {
  d->gpio_word = PlainWord(x, y);
  const int chain = std::min(y / rows_, kMaxChains - 1);
  const ChainPins &pins = kChainPins[chain];
  const HardwareMapping &h = *hardware_mapping_;
  const bool upper = (y - chain * rows_) < double_rows_;
  const gpio_bits_t r = upper ? h.*pins.r1 : h.*pins.r2;
  const gpio_bits_t g = upper ? h.*pins.g1 : h.*pins.g2;
  const gpio_bits_t b = upper ? h.*pins.b1 : h.*pins.b2;
  d->r_bit = GetGpioFromLedSequence('R', seq, r, g, b);
  d->g_bit = GetGpioFromLedSequence('G', seq, r, g, b);
  d->b_bit = GetGpioFromLedSequence('B', seq, r, g, b);
  d->mask = ~(d->r_bit | d->g_bit | d->b_bit);
}

bool Framebuffer::SetPWMBits(uint8_t value) {
  if (value < 1 || value > kBitPlanes) return false;
  pwm_bits_ = value;
  ChooseWideWriter();
  return true;
}

void Framebuffer::set_luminance_correct(bool on) {
  do_luminance_correct_ = on;
  UpdatePlaneValues();
}

void Framebuffer::SetBrightness(uint8_t b) {
  brightness_ = b;
  UpdatePlaneValues();
}

inline gpio_bits_t *Framebuffer::ValueAt(int double_row, int column,
                                         int bit) {
  return &bitplane_buffer_[static_cast<size_t>(double_row * kBitPlanes + bit) *
                               columns_ +
                           column];
}

namespace {
// Planes are handled four to a vector (SSE2 or NEON): lane k of vector i
// stands for plane 4 * i + k.
typedef uint32_t PlaneVector __attribute__((vector_size(16)));
constexpr int kPlaneVectors = (kBitPlanes + 3) / 4;

// For one 8-bit channel value under one setting: all ones in the lanes of
// the planes where the mapped 11-bit value has its bit set.
struct PlaneMasks {
  PlaneVector lanes[kPlaneVectors];
};
typedef PlaneMasks ChannelTable[256];

inline uint16_t DirectMapColor(int brightness, int v) {
  return static_cast<uint16_t>(static_cast<uint8_t>(v * brightness / 100)
                               << (kBitPlanes - 8));
}

// The 11-bit value that channel value v is shown as (bit p: lit in plane
// p), brightness already in 1..100.
inline uint16_t PlaneValue(bool luminance, bool inverse, int brightness,
                           int v) {
  const uint16_t value = luminance ? (*luminance_lookup)[brightness - 1][v]
                                   : DirectMapColor(brightness, v);
  return inverse ? static_cast<uint16_t>(~value & ((1 << kBitPlanes) - 1))
                 : value;
}

// One table per setting of luminance correction, inversion and brightness,
// built when a frame first writes a colour under that setting. Brightness
// outside 1..100 uses the nearest table rather than reading outside one.
constexpr int kSettings = 2 * 2 * 100;
std::atomic<const ChannelTable *> channel_tables[kSettings];
std::mutex channel_tables_mutex;

// Called once per setting; out of line, so SetPixel stays lean.
__attribute__((noinline)) const ChannelTable *BuildChannelTable(
    std::atomic<const ChannelTable *> *slot, bool luminance, bool inverse,
    int brightness) {
  std::lock_guard<std::mutex> l(channel_tables_mutex);
  const ChannelTable *built = slot->load(std::memory_order_relaxed);
  if (built) return built;
  ChannelTable *table = new ChannelTable[1];
  for (int v = 0; v < 256; ++v) {
    const uint16_t value = PlaneValue(luminance, inverse, brightness, v);
    for (int plane = 0; plane < 4 * kPlaneVectors; ++plane) {
      (*table)[v].lanes[plane / 4][plane % 4] =
          (plane < kBitPlanes && (value >> plane) & 1) ? ~0u : 0u;
    }
  }
  slot->store(table, std::memory_order_release);
  return table;
}

inline int ClampedBrightness(uint8_t brightness) {
  return std::min(std::max<int>(brightness, 1), 100);
}

inline std::atomic<const ChannelTable *> &ChannelTableSlot(
    bool luminance, bool inverse, uint8_t brightness) {
  return channel_tables[(luminance * 2 + inverse) * 100 +
                        ClampedBrightness(brightness) - 1];
}

inline const ChannelTable &ChannelTableFor(bool luminance, bool inverse,
                                           uint8_t brightness) {
  std::atomic<const ChannelTable *> &slot =
      ChannelTableSlot(luminance, inverse, brightness);
  const ChannelTable *table = slot.load(std::memory_order_acquire);
  if (__builtin_expect(table == NULL, 0)) {
    table = BuildChannelTable(&slot, luminance, inverse,
                              ClampedBrightness(brightness));
  }
  return *table;
}

// Spreads a colour over the designator's pins, for all planes at once:
// bits[p] is plane p's share of the word.
inline void AllPlaneBits(const ChannelTable &table, uint8_t r, uint8_t g,
                         uint8_t b, const PixelDesignator &d,
                         gpio_bits_t bits[4 * kPlaneVectors]) {
  const PlaneVector r_bit = {d.r_bit, d.r_bit, d.r_bit, d.r_bit};
  const PlaneVector g_bit = {d.g_bit, d.g_bit, d.g_bit, d.g_bit};
  const PlaneVector b_bit = {d.b_bit, d.b_bit, d.b_bit, d.b_bit};
  for (int i = 0; i < kPlaneVectors; ++i) {
    const PlaneVector v = (table[r].lanes[i] & r_bit) |
                          (table[g].lanes[i] & g_bit) |
                          (table[b].lanes[i] & b_bit);
    memcpy(bits + 4 * i, &v, sizeof(v));
  }
}

// Read-modify-write of the top `planes` planes of one pixel, unrolled:
// `top` is the pixel's word in plane 10.
template <int planes>
inline void UpdatePlanes(gpio_bits_t *top, ptrdiff_t stride, gpio_bits_t mask,
                         const gpio_bits_t *bits) {
  for (int i = 0; i < planes; ++i) {
    gpio_bits_t *word = top - i * stride;
    *word = (*word & mask) | bits[kBitPlanes - 1 - i];
  }
}
}  // namespace

namespace {
// The designator of pixel (x, y); NULL off the map or where unmapped.
// Negative coordinates wrap to large ones: one test per axis.
inline const PixelDesignator *Designator(const PixelWriteState &pixels, int x,
                                         int y) {
  if (static_cast<unsigned>(x) >= static_cast<unsigned>(pixels.width) ||
      static_cast<unsigned>(y) >= static_cast<unsigned>(pixels.height)) {
    return NULL;
  }
  const PixelDesignator *const d =
      &pixels.designators[static_cast<size_t>(y) * pixels.width + x];
  return d->gpio_word < 0 ? NULL : d;
}

// The first pixel under a setting: builds its table, then draws. Reached by
// a tail call, so that SetPixel itself keeps no registers across a call.
__attribute__((noinline)) void BuildTableThenSetPixel(
    Framebuffer *fb, bool luminance, bool inverse, uint8_t brightness, int x,
    int y, uint8_t red, uint8_t green, uint8_t blue) {
  ChannelTableFor(luminance, inverse, brightness);
  fb->SetPixel(x, y, red, green, blue);
}
}  // namespace

void Framebuffer::SetPixelPortable(int x, int y, uint8_t red, uint8_t green,
                                   uint8_t blue) {
  const PixelDesignator *const d = Designator(pixels_, x, y);
  if (d == NULL) return;
  const ChannelTable *table =
      ChannelTableSlot(do_luminance_correct_, inverse_color_, brightness_)
          .load(std::memory_order_acquire);
  if (__builtin_expect(table == NULL, 0)) {
    return BuildTableThenSetPixel(this, do_luminance_correct_, inverse_color_,
                                  brightness_, x, y, red, green, blue);
  }
  gpio_bits_t bits[4 * kPlaneVectors];
  AllPlaneBits(*table, red, green, blue, *d, bits);
  gpio_bits_t *const top = bitplane_buffer_ + d->gpio_word +
                           static_cast<size_t>(kBitPlanes - 1) * columns_;
  const gpio_bits_t mask = d->mask;
  switch (pwm_bits_) {
    case 1: UpdatePlanes<1>(top, columns_, mask, bits); break;
    case 2: UpdatePlanes<2>(top, columns_, mask, bits); break;
    case 3: UpdatePlanes<3>(top, columns_, mask, bits); break;
    case 4: UpdatePlanes<4>(top, columns_, mask, bits); break;
    case 5: UpdatePlanes<5>(top, columns_, mask, bits); break;
    case 6: UpdatePlanes<6>(top, columns_, mask, bits); break;
    case 7: UpdatePlanes<7>(top, columns_, mask, bits); break;
    case 8: UpdatePlanes<8>(top, columns_, mask, bits); break;
    case 9: UpdatePlanes<9>(top, columns_, mask, bits); break;
    case 10: UpdatePlanes<10>(top, columns_, mask, bits); break;
    case 11: UpdatePlanes<11>(top, columns_, mask, bits); break;
    default: break;
  }
}

void Framebuffer::UpdatePlaneValues() {
  const int brightness = ClampedBrightness(brightness_);
  for (int v = 0; v < 256; ++v) {
    pixels_.plane_values[v] =
        PlaneValue(do_luminance_correct_, inverse_color_, brightness, v);
  }
}

namespace {

#if defined(__x86_64__) && defined(__ELF__)
// x86-64 hosts with AVX-512 (where the emulated panel runs) write all
// eleven planes of a pixel at once. A channel's 11-bit value is itself the
// mask of the planes its pin is lit in, so one masked broadcast per channel
// spreads the colour over the planes. The eleven words are all read before
// the first is written: interleaved, a read can wait on the write of a word
// whose address shares its low 12 bits (8 planes apart at 128 columns).
#define RGBMATRIX_WIDE_TARGET __attribute__((target("avx512f,avx512vl")))

RGBMATRIX_WIDE_TARGET inline __m128i LoadWords(const gpio_bits_t *w,
                                               ptrdiff_t stride, int count) {
  const __m128i a = _mm_cvtsi32_si128(static_cast<int>(w[0]));
  const __m128i b = _mm_cvtsi32_si128(static_cast<int>(w[stride]));
  const __m128i c = _mm_cvtsi32_si128(static_cast<int>(w[2 * stride]));
  const __m128i d = count == 4
                        ? _mm_cvtsi32_si128(static_cast<int>(w[3 * stride]))
                        : _mm_setzero_si128();
  return _mm_unpacklo_epi64(_mm_unpacklo_epi32(a, b), _mm_unpacklo_epi32(c, d));
}

RGBMATRIX_WIDE_TARGET inline void StoreWords(gpio_bits_t *w, ptrdiff_t stride,
                                             __m128i v, int count) {
  w[0] = static_cast<gpio_bits_t>(_mm_cvtsi128_si32(v));
  w[stride] = static_cast<gpio_bits_t>(_mm_extract_epi32(v, 1));
  w[2 * stride] = static_cast<gpio_bits_t>(_mm_extract_epi32(v, 2));
  if (count == 4) {
    w[3 * stride] = static_cast<gpio_bits_t>(_mm_extract_epi32(v, 3));
  }
}

// The eleven plane words of one pixel, from `plane0` on, `s` words apart:
// its pins' bits cleared, then those of the planes each channel is lit in
// set.
RGBMATRIX_WIDE_TARGET inline void WritePlaneWords(
    gpio_bits_t *plane0, ptrdiff_t s, const PixelDesignator &pins,
    const uint16_t *plane_values, uint8_t red, uint8_t green, uint8_t blue) {
  const __m128i old0 = LoadWords(plane0, s, 4);
  const __m128i old1 = LoadWords(plane0 + 4 * s, s, 4);
  const __m128i old2 = LoadWords(plane0 + 8 * s, s, 3);
  // Lane p: the pins lit in plane p (a | b | c).
  const __m512i lit = _mm512_ternarylogic_epi32(
      _mm512_maskz_set1_epi32(plane_values[red], static_cast<int>(pins.r_bit)),
      _mm512_maskz_set1_epi32(plane_values[green],
                              static_cast<int>(pins.g_bit)),
      _mm512_maskz_set1_epi32(plane_values[blue], static_cast<int>(pins.b_bit)),
      0xfe);
  const __m128i keep = _mm_set1_epi32(static_cast<int>(pins.mask));
  // (old & keep) | lit, a quarter of the lanes at a time.
  StoreWords(
      plane0, s,
      _mm_ternarylogic_epi32(
          old0, keep, _mm512_maskz_extracti32x4_epi32(0xf, lit, 0), 0xea),
      4);
  StoreWords(
      plane0 + 4 * s, s,
      _mm_ternarylogic_epi32(
          old1, keep, _mm512_maskz_extracti32x4_epi32(0xf, lit, 1), 0xea),
      4);
  StoreWords(
      plane0 + 8 * s, s,
      _mm_ternarylogic_epi32(
          old2, keep, _mm512_maskz_extracti32x4_epi32(0xf, lit, 2), 0xea),
      3);
}

// The plane stride fixed at compile time for the common widths (0: read at
// run time): a stride in a register costs registers that the compiler
// then saves on the stack, stores that the eleven plane words wait behind.
// The whole of SetPixel in one function: a call less per pixel.
template <int kColumns>
RGBMATRIX_WIDE_TARGET void SetPixelWide(const PixelWriteState &pixels, int x,
                                        int y, uint8_t red, uint8_t green,
                                        uint8_t blue) {
  const PixelDesignator *const d = Designator(pixels, x, y);
  if (d == NULL) return;
  WritePlaneWords(pixels.planes + d->gpio_word,
                  kColumns ? kColumns : pixels.columns, *d, pixels.plane_values,
                  red, green, blue);
}

// SetPixelWide on the plain map of a common shape: the pixel's words and
// pins follow from x and y, so no designator is read. A word address that
// waits on a load from the map is what makes the other path slower: the
// next pixel's reads wait behind this one's writes.
template <int kColumns, int kDoubleRows>
RGBMATRIX_WIDE_TARGET void SetPixelWidePlain(const PixelWriteState &pixels,
                                             int x, int y, uint8_t red,
                                             uint8_t green, uint8_t blue) {
  const unsigned column = static_cast<unsigned>(x);
  const unsigned row = static_cast<unsigned>(y);
  if (column >= kColumns || row >= static_cast<unsigned>(pixels.height)) {
    return;
  }
  WritePlaneWords(
      pixels.planes + (row % kDoubleRows) * kBitPlanes * kColumns + column,
      kColumns, pixels.bands[row / kDoubleRows], pixels.plane_values, red,
      green, blue);
}

bool CpuWritesWide() {
  static const bool wide =
      __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl");
  return wide;
}
#endif
}  // namespace

void Framebuffer::AllowWidePlaneWritesForTesting(bool allowed) {
  wide_plane_writes_allowed = allowed;
}

void Framebuffer::ChooseWideWriter() {
  wide_writer_ = NULL;
#if defined(__x86_64__) && defined(__ELF__)
  if (!wide_writes_allowed_ || pwm_bits_ != kBitPlanes || !CpuWritesWide()) {
    return;
  }
  static const struct {
    int columns;
    WidePixelWriter writer;
  } kFixedStrides[] = {{32, &SetPixelWide<32>},
                       {64, &SetPixelWide<64>},
                       {128, &SetPixelWide<128>},
                       {192, &SetPixelWide<192>},
                       {256, &SetPixelWide<256>}};
  static const struct {
    int columns, double_rows;
    WidePixelWriter writer;
  } kPlainShapes[] = {
#define RGBMATRIX_PLAIN_SHAPES(columns)               \
  {columns, 8, &SetPixelWidePlain<columns, 8>},       \
      {columns, 16, &SetPixelWidePlain<columns, 16>}, \
      {columns, 32, &SetPixelWidePlain<columns, 32>}
      RGBMATRIX_PLAIN_SHAPES(32),  RGBMATRIX_PLAIN_SHAPES(64),
      RGBMATRIX_PLAIN_SHAPES(128), RGBMATRIX_PLAIN_SHAPES(192),
      RGBMATRIX_PLAIN_SHAPES(256),
#undef RGBMATRIX_PLAIN_SHAPES
  };
  wide_writer_ = &SetPixelWide<0>;
  for (const auto &fixed : kFixedStrides) {
    if (fixed.columns == columns_) wide_writer_ = fixed.writer;
  }
  if (!pixels_.plain) return;
  for (const auto &shape : kPlainShapes) {
    if (shape.columns == columns_ && shape.double_rows == double_rows_) {
      wide_writer_ = shape.writer;
    }
  }
#endif
}

namespace {
// x86-64 hosts (where the emulated panel runs) store 32 bytes at a time with
// AVX2, as the C library's memset does; 16-byte stores take about 1.7 times
// as long there. The loop below is therefore built for AVX2 and for the base
// instruction set, and the dynamic loader picks the one the CPU can run.
// Not under ThreadSanitizer: the loader runs the choosing function before
// the sanitizer's runtime is up, and its instrumented code then crashes.
#if defined(__x86_64__) && defined(__ELF__) && \
    !defined(RGBMATRIX_THREAD_SANITIZER)
#define RGBMATRIX_WIDE_STORE_CLONES \
  __attribute__((target_clones("avx2", "default")))
#else
#define RGBMATRIX_WIDE_STORE_CLONES
#endif

// Stores plane_words[plane] into every column of planes first_plane and up
// of every double row.
RGBMATRIX_WIDE_STORE_CLONES
void StorePlaneWords(gpio_bits_t *buffer, int double_rows, int columns,
                     int first_plane, const gpio_bits_t *plane_words) {
  const size_t row_words = static_cast<size_t>(kBitPlanes) * columns;
  for (int row = 0; row < double_rows; ++row) {
    gpio_bits_t *planes = buffer + row * row_words;
    for (int plane = first_plane; plane < kBitPlanes; ++plane) {
      gpio_bits_t *const words = planes + static_cast<size_t>(plane) * columns;
      const gpio_bits_t word = plane_words[plane];
      // A cache line (16 words) per step, then the rest.
      int column = 0;
      for (; column + 16 <= columns; column += 16) {
        for (int k = 0; k < 16; ++k) words[column + k] = word;
      }
      for (; column < columns; ++column) words[column] = word;
    }
  }
}
}  // namespace

void Framebuffer::SetPixels(int x, int y, int width, int height,
                            Color *colors) {
  // Only the part on the frame: the block may reach past the int range
  // (x + width), where nothing can land on the frame anyway.
  const int64_t x_end = std::min<int64_t>(int64_t{x} + width, this->width());
  const int64_t y_end = std::min<int64_t>(int64_t{y} + height, this->height());
  for (int64_t py = std::max(y, 0); py < y_end; ++py) {
    for (int64_t px = std::max(x, 0); px < x_end; ++px) {
      const Color &c = colors[static_cast<size_t>(py - y) * width + (px - x)];
      SetPixel(px, py, c.r, c.g, c.b);
    }
  }
}

void Framebuffer::Fill(uint8_t red, uint8_t green, uint8_t blue) {
  const int start = kBitPlanes - pwm_bits_;
  gpio_bits_t plane_bits[4 * kPlaneVectors];
  AllPlaneBits(ChannelTableFor(do_luminance_correct_, inverse_color_,
                               brightness_),
               red, green, blue, (*shared_mapper_)->GetFillColorBits(),
               plane_bits);
  StorePlaneWords(bitplane_buffer_, double_rows_, columns_, start, plane_bits);
}

void Framebuffer::Clear() {
  if (inverse_color_) {
    Fill(0, 0, 0);
  } else {
    memset(bitplane_buffer_, 0, buffer_size_);
  }
}

void Framebuffer::Serialize(const char **data, size_t *len) const {
  *data = reinterpret_cast<const char *>(bitplane_buffer_);
  *len = buffer_size_;
}

bool Framebuffer::Deserialize(const char *data, size_t len) {
  if (len != buffer_size_) return false;
  memcpy(bitplane_buffer_, data, len);
  return true;
}

void Framebuffer::CopyFrom(const Framebuffer *other) {
  // Frames of different geometry would read past one of the buffers.
  if (other == this || other->buffer_size_ != buffer_size_) return;
  memcpy(bitplane_buffer_, other->bitplane_buffer_, buffer_size_);
}

}  // namespace internal
}  // namespace rgb_matrix
