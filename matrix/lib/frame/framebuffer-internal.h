// One frame as the panel consumes it: 11 bit planes of GPIO words per
// double row.
#ifndef RGBMATRIX_FRAMEBUFFER_INTERNAL_H
#define RGBMATRIX_FRAMEBUFFER_INTERNAL_H

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "gpio-bits.h"
#include "hardware-mapping.h"

namespace rgb_matrix {
class GPIO;
class PinPulser;
struct Color;

namespace internal {

class RowAddressSetter;

static constexpr int kBitPlanes = 11;

// Where one visible pixel lives in the bit planes.
struct PixelDesignator {
  PixelDesignator() : gpio_word(-1), r_bit(0), g_bit(0), b_bit(0), mask(~0u) {}
  int64_t gpio_word;  // Word index in bit plane 0; -1: not mapped.
  gpio_bits_t r_bit;
  gpio_bits_t g_bit;
  gpio_bits_t b_bit;
  gpio_bits_t mask;   // ~(r_bit | g_bit | b_bit)
};

// The pixel-to-bit map shared by all frames of a matrix.
class PixelDesignatorMap {
 public:
  PixelDesignatorMap(int width, int height, const PixelDesignator &fill_bits);
  ~PixelDesignatorMap();

  // NULL outside the map.
  PixelDesignator *get(int x, int y) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return NULL;
    return buffer_ + (static_cast<size_t>(y) * width_) + x;
  }

  int width() const { return width_; }
  int height() const { return height_; }
  // Row-major, width() x height().
  PixelDesignator *designators() { return buffer_; }
  const PixelDesignator &GetFillColorBits() const { return fill_bits_; }

 private:
  PixelDesignatorMap(const PixelDesignatorMap &) = delete;
  PixelDesignatorMap &operator=(const PixelDesignatorMap &) = delete;

  const int width_;
  const int height_;
  const PixelDesignator fill_bits_;
  PixelDesignator *const buffer_;
};

// The shared map's size and designators (as of the frame's last
// MapChanged), the frame's buffer and, for each 8-bit channel value, the
// 11-bit value shown under the frame's setting (bit p: lit in plane p).
struct PixelWriteState {
  // Two halves of up to six chains.
  static constexpr int kMaxPinBands = 12;

  int width;
  int height;
  const PixelDesignator *designators;
  gpio_bits_t *planes;
  int columns;
  // Whether the map is the panel's own, as the frame made it (no pixel
  // mapper moved a pixel): pixel (x, y) is then word x of double row
  // y % double rows, lit through the pins of its band y / double rows.
  bool plain;
  PixelDesignator bands[kMaxPinBands];  // Only while plain.
  uint16_t plane_values[256];
};

class Framebuffer {
 public:
  Framebuffer(int rows, int columns, int parallel, int scan_mode,
              const char *led_sequence, bool inverse_color,
              PixelDesignatorMap **mapper);
  ~Framebuffer();

  // Selects the hardware mapping by name (case-insensitive); aborts with a
  // listing of the known names when there is none of that name.
  static void InitHardwareMapping(const char *named_hardware);
  // The mapping of that name, its parallel chains counted; NULL after the
  // listing of the known names on stderr when there is none.
  static HardwareMapping *FindHardwareMapping(const char *named_hardware);
  // Whether the mapping has pins for that many parallel chains; says on
  // stderr why not (a framebuffer of more chains aborts with it).
  static bool DrivesParallelChains(const HardwareMapping &mapping,
                                   int parallel);
  static const HardwareMapping *hardware_mapping() { return hardware_mapping_; }

  // Once per process: reserves the pins, creates the row address setter and
  // the output-enable pulse generator.
  static void InitGPIO(GPIO *io, int rows, int parallel,
                       bool allow_hardware_pulsing, int pwm_lsb_nanoseconds,
                       int dither_bits, int row_address_type);
  // Sends the configuration sequence that some driver chips need.
  static void InitializePanels(GPIO *io, const char *panel_type, int columns);
  // The driver chip a panel type names; kUnknownChip after the typo message
  // on stderr. NULL or empty: kNoChip.
  enum PanelChip { kNoChip, kFM6126Chip, kFM6127Chip, kUnknownChip };
  static PanelChip ChipOfPanelType(const char *panel_type);

  // Finds the colour letter in the sequence and returns the pin at its
  // position; aborts when the letter is missing.
  static gpio_bits_t GetGpioFromLedSequence(char colour,
                                            const char *led_sequence,
                                            gpio_bits_t default_r,
                                            gpio_bits_t default_g,
                                            gpio_bits_t default_b);

  bool SetPWMBits(uint8_t value);
  uint8_t pwmbits() const { return pwm_bits_; }

  void set_luminance_correct(bool on);
  bool luminance_correct() const { return do_luminance_correct_; }

  void SetBrightness(uint8_t b);
  uint8_t brightness() { return brightness_; }

  // Shows the frame once: every double row, every plane from
  // max(pwm_low_bit, 11 - pwm_bits) up.
  void DumpToMatrix(GPIO *io, int pwm_low_bit);

  void Serialize(const char **data, size_t *len) const;
  bool Deserialize(const char *data, size_t len);
  void CopyFrom(const Framebuffer *other);

  // The size of the shared map, after any pixel mapping.
  int width() const { return (*shared_mapper_)->width(); }
  int height() const { return (*shared_mapper_)->height(); }
  // The shared map was replaced (a pixel mapper) or changed: SetPixel
  // reads the new one's size and designators from here on, and writes
  // without reading them only where the map is the frame's plain one.
  void MapChanged();

  // Inline, so that a caller reaches the wide path with one call.
  void SetPixel(int x, int y, uint8_t red, uint8_t green, uint8_t blue) {
    if (wide_writer_ != NULL) {
      return wide_writer_(pixels_, x, y, red, green, blue);
    }
    SetPixelPortable(x, y, red, green, blue);
  }
  void SetPixels(int x, int y, int width, int height, Color *colors);
  void Clear();
  void Fill(uint8_t red, uint8_t green, uint8_t blue);

  // Raw access for output, tests and benchmarks.
  const gpio_bits_t *bitplane_buffer() const { return bitplane_buffer_; }
  size_t buffer_size() const { return buffer_size_; }
  int rows() const { return rows_; }
  int columns() const { return columns_; }
  int parallel() const { return parallel_; }
  int scan_mode() const { return scan_mode_; }

  static RowAddressSetter *row_setter() { return row_setter_; }

  // Tests and benchmarks: the row setter and pulse generator that InitGPIO
  // would create (not owned; InitGPIO then does nothing). NULL, NULL lets
  // the next InitGPIO set up again; what it made before is freed.
  static void SetOutputForTesting(RowAddressSetter *row_setter,
                                  PinPulser *pulser);
  // Tests: whether frames made from now on may write a pixel's planes with
  // the wide vector path where the CPU has one (default true), so that
  // both paths are checked on such a host.
  static void AllowWidePlaneWritesForTesting(bool allowed);
  bool writes_pixels_wide() const { return wide_writer_ != NULL; }
  // Whether the shared map is the plain one (as of the last MapChanged).
  bool map_is_plain() const { return pixels_.plain; }

 private:
  static const struct HardwareMapping *hardware_mapping_;
  static RowAddressSetter *row_setter_;

  void InitDefaultDesignator(int x, int y, const char *led_sequence,
                             PixelDesignator *d);
  // The plane-0 word of pixel (x, y) on the plain map.
  int64_t PlainWord(int x, int y) const {
    return static_cast<int64_t>(y % double_rows_) * kBitPlanes * columns_ + x;
  }
  void UpdatePlaneValues();
  // Whether the shared map is the plain one (PixelWriteState::plain); takes
  // its bands' pins on the way.
  bool FindPinBands();
  void ChooseWideWriter();
  // SetPixel with the per-channel tables: every CPU, any PWM bits.
  void SetPixelPortable(int x, int y, uint8_t red, uint8_t green, uint8_t blue);
  inline gpio_bits_t *ValueAt(int double_row, int column, int bit);
  // DumpToMatrix's loop, storing through `out` (a GPIO, or pins of a
  // slowdown fixed at compile time).
  template <int kSlowdown>
  void DumpAtSlowdown(GPIO *io, int pwm_low_bit);
  template <class Pins>
  void DumpPlanes(Pins out, GPIO *io, int pwm_low_bit);

  Framebuffer(const Framebuffer &) = delete;
  Framebuffer &operator=(const Framebuffer &) = delete;

  const int rows_;
  const int parallel_;
  const int height_;
  const int columns_;
  const int scan_mode_;
  const bool inverse_color_;

  uint8_t pwm_bits_;
  bool do_luminance_correct_;
  uint8_t brightness_;

  const int double_rows_;
  const size_t buffer_size_;

  gpio_bits_t *bitplane_buffer_;
  PixelDesignatorMap **const shared_mapper_;

  // What SetPixel reads on every pixel, one load from the frame away.
  PixelWriteState pixels_;
  // Whether this frame may use the wide path (AllowWidePlaneWritesForTesting
  // when it was made).
  const bool wide_writes_allowed_;
  // The wide path's SetPixel where the CPU has one and all eleven planes
  // are in use, else NULL.
  typedef void (*WidePixelWriter)(const PixelWriteState &pixels, int x, int y,
                                  uint8_t red, uint8_t green, uint8_t blue);
  WidePixelWriter wide_writer_;
};

}  // namespace internal
}  // namespace rgb_matrix

#endif  // RGBMATRIX_FRAMEBUFFER_INTERNAL_H
