// The LED matrix: options, the matrix itself and its frame canvases.
#ifndef RGBMATRIX_LED_MATRIX_H
#define RGBMATRIX_LED_MATRIX_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include <string>

#include "canvas.h"

namespace rgb_matrix {

class GPIO;
class PixelMapper;
class FrameCanvas;

namespace internal {
class Framebuffer;
class PixelDesignatorMap;
}  // namespace internal

struct Color {
  Color() : r(0), g(0), b(0) {}
  Color(uint8_t rr, uint8_t gg, uint8_t bb) : r(rr), g(gg), b(bb) {}
  uint8_t r;
  uint8_t g;
  uint8_t b;
};

// Process behaviour: GPIO speed, daemon, privileges.
struct RuntimeOptions {
  RuntimeOptions();

  int gpio_slowdown;   // Extra repetitions of each GPIO write, 0..5.
  int daemon;          // 1: background; 0: stay; <0: flag forbidden.
  int drop_privileges; // 1: drop root after set-up (a failed drop fails
                       // the creation); 0: keep; <0: forbidden.
  bool do_gpio_init;   // false: an in-memory matrix without GPIO.
  const char *drop_priv_user;
  const char *drop_priv_group;
};

class RGBMatrix : public Canvas {
 public:
  struct Options {
    Options();

    // Appends every problem to *err (or prints them when err is NULL);
    // returns true when the options are usable.
    bool Validate(std::string *err) const;

    const char *hardware_mapping;
    int rows;
    int cols;
    int chain_length;
    int parallel;
    int pwm_bits;
    int pwm_lsb_nanoseconds;
    int pwm_dither_bits;
    int brightness;
    int scan_mode;
    int row_address_type;
    int multiplexing;
    bool disable_hardware_pulsing;
    bool show_refresh_rate;
    bool inverse_colors;
    const char *led_rgb_sequence;
    const char *pixel_mapper_config;
    const char *panel_type;
    int limit_refresh_rate_hz;
    // A PNG of what the panel shows, kept up to date for a web page, with
    // a status file beside it (NULL or "": none); see PublishLivePicture.
    const char *live_picture;
    int live_picture_interval_ms;  // 100..3600000; default 1000.
  };

  class Impl;

  static RGBMatrix *CreateFromOptions(const Options &options,
                                      const RuntimeOptions &runtime_options);
  static RGBMatrix *CreateFromFlags(int *argc, char ***argv,
                                    Options *default_options = NULL,
                                    RuntimeOptions *default_runtime = NULL,
                                    bool remove_consumed_options = true);

  ~RGBMatrix() override;

  int width() const override;
  int height() const override;
  void SetPixel(int x, int y, uint8_t red, uint8_t green,
                uint8_t blue) override;
  void Clear() override;
  void Fill(uint8_t red, uint8_t green, uint8_t blue) override;

  FrameCanvas *CreateFrameCanvas();
  FrameCanvas *SwapOnVSync(FrameCanvas *other,
                           unsigned framerate_fraction = 1);
  bool ApplyPixelMapper(const PixelMapper *mapper);

  bool SetPWMBits(uint8_t value);
  uint8_t pwmbits();
  void set_luminance_correct(bool on);
  bool luminance_correct() const;
  void SetBrightness(uint8_t brightness);
  uint8_t brightness();

  uint64_t RequestInputs(uint64_t all_interested_bits);
  uint64_t AwaitInputChange(int timeout_ms);
  uint64_t RequestOutputs(uint64_t all_interested_bits);
  void OutputGPIO(uint64_t output_bits);

  bool StartRefresh();

  // Keeps `png_path` a picture of what the panel shows, computed from the
  // frame on display, and PATH.json (for .png) a status for a web page:
  // rewritten at most every interval_ms and only when the frame changed, by
  // a thread of the lowest priority, as the user the program runs as. A
  // file there that is a link or another user's is not replaced. NULL
  // stops it (the status then says stopped, as it does when the matrix is
  // deleted). False, with a message on stderr, when it can't start.
  bool PublishLivePicture(const char *png_path, int interval_ms = 1000);

 private:
  friend class Impl;
  explicit RGBMatrix(Impl *impl);
  Impl *const impl_;
};

// One frame: a canvas over one bit-plane framebuffer. Created and owned by
// the matrix.
class FrameCanvas : public Canvas {
 public:
  ~FrameCanvas() override;

  int width() const override;
  int height() const override;
  void SetPixel(int x, int y, uint8_t red, uint8_t green,
                uint8_t blue) override;
  void Clear() override;
  void Fill(uint8_t red, uint8_t green, uint8_t blue) override;
  // A row-major block of width x height colours at (x, y).
  virtual void SetPixels(int x, int y, int width, int height, Color *colors);

  bool SetPWMBits(uint8_t value);
  uint8_t pwmbits();
  void set_luminance_correct(bool on);
  bool luminance_correct() const;
  void SetBrightness(uint8_t brightness);
  uint8_t brightness();

  // The frame's raw bit planes; only meaningful to a matrix configured the
  // same way.
  void Serialize(const char **data, size_t *len) const;
  bool Deserialize(const char *data, size_t len);
  void CopyFrom(const FrameCanvas &other);

  internal::Framebuffer *framebuffer() { return frame_; }

 private:
  friend class RGBMatrix;
  friend class RGBMatrix::Impl;
  explicit FrameCanvas(internal::Framebuffer *frame) : frame_(frame) {}
  internal::Framebuffer *const frame_;
};

// Applies the --led-* flags of the argument vector to the records (either
// may be NULL) and, if asked, removes the consumed arguments.
bool ParseOptionsFromFlags(int *argc, char ***argv,
                           RGBMatrix::Options *default_options,
                           RuntimeOptions *rt_options,
                           bool remove_consumed_options = true);

// Prints the help text of the --led-* flags, with the defaults of the
// records.
void PrintMatrixFlags(FILE *out,
                      const RGBMatrix::Options &defaults = RGBMatrix::Options(),
                      const RuntimeOptions &rt_opt = RuntimeOptions());

// For bindings that must refuse a choice before the library stops the
// process for it: whether CreateFromOptions would get past the options
// (the checks it refuses with, a GPIO mapping not in the table, more
// parallel chains than the mapping has, hardware pulses while the Pi's
// sound module holds the PWM block) and make them all as asked (a
// panel type and pixel mappers that exist and take their parameters).
// False after the library's message on stderr. Touches no hardware.
bool CheckMatrixOptions(const RGBMatrix::Options &options,
                        const RuntimeOptions &runtime_options);

// The name of GPIO mapping number `index` (from 0) in the library's table;
// NULL past the last.
const char *HardwareMappingName(int index);

}  // namespace rgb_matrix

#endif  // RGBMATRIX_LED_MATRIX_H
