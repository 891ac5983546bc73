// The matrix's implementation and its refresh thread.
#ifndef RGBMATRIX_LED_MATRIX_IMPL_H
#define RGBMATRIX_LED_MATRIX_IMPL_H

#include <pthread.h>
#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

#include "board-claim.h"
#include "gpio-bits.h"
#include "led-matrix.h"
#include "thread.h"

namespace rgb_matrix {
namespace internal {
class LivePicture;
}  // namespace internal
}  // namespace rgb_matrix

namespace rgb_matrix {

namespace internal {
// The checks of CreateFromOptions that come before any hardware: false
// after the message it fails with on stderr.
bool OptionsUsable(const RGBMatrix::Options &options,
                   const RuntimeOptions &runtime_options);
// Finds each mapper of a pixel mapper list ("U-mapper;Rotate:90") in turn
// and hands it to found: NULL for one FindPixelMapper refused (its message
// printed). A stray parameter is reported and skipped.
void ForEachNamedPixelMapper(
    const char *pixel_mapper_config, int chain, int parallel,
    const std::function<void(const PixelMapper *)> &found);
}  // namespace internal

class RGBMatrix::Impl {
 public:
  class UpdateThread;

  Impl(GPIO *io, const Options &options);
  ~Impl();

  void SetGPIO(GPIO *io, bool start_thread);
  bool StartRefresh();

  FrameCanvas *CreateFrameCanvas();
  FrameCanvas *SwapOnVSync(FrameCanvas *other, unsigned framerate_fraction);
  bool ApplyPixelMapper(const PixelMapper *mapper);
  bool ApplyNamedPixelMappers(const char *pixel_mapper_config, int chain,
                              int parallel);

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

  FrameCanvas *active() { return active_; }

  // NULL or "" stops the live picture.
  bool PublishLivePicture(const char *png_path, int interval_ms,
                          std::string *error);

 private:
  friend class RGBMatrix;

  // Held while the GPIO is attached; let go last, once the panel is dark.
  internal::BoardClaim board_claim_;
  Options params_;
  bool do_luminance_correct_;
  FrameCanvas *active_;
  GPIO *io_;
  UpdateThread *updater_;
  std::vector<FrameCanvas *> created_frames_;
  internal::PixelDesignatorMap *shared_pixel_mapper_;
  uint64_t user_output_bits_;
  internal::LivePicture *live_picture_;
};

// Outputs the frame on display again and again; swaps frames at frame
// boundaries and samples the input pins once per refresh.
class RGBMatrix::Impl::UpdateThread : public Thread {
 public:
  UpdateThread(GPIO *io, FrameCanvas *initial_frame, int pwm_dither_bits,
               bool show_refresh, int limit_refresh_hz);
  ~UpdateThread() override;

  // Real-time priority and CPU pinning only where the platform allows them.
  void Start(int priority = 0, uint32_t affinity_mask = 0) override;
  void Stop();
  void Run() override;

  // Hands `other` over for the next swap point (every frame_fraction
  // refreshes) and returns the frame that was on display.
  FrameCanvas *SwapOnVSync(FrameCanvas *other, unsigned frame_fraction);
  gpio_bits_t AwaitInputChange(int timeout_ms);

  bool running();

  // The frame on display: a copy of its plane words and its PWM bits, taken
  // where no swap can come between.
  void CopyShown(std::vector<gpio_bits_t> *words, int *pwm_bits);
  // The lowest plane of each of four consecutive refreshes.
  const uint32_t *start_bits() const { return start_bit_; }

 private:
  GPIO *const io_;
  const bool show_refresh_;
  uint32_t target_frame_usec_;
  uint32_t start_bit_[4];

  Mutex running_mutex_;
  bool running_;

  Mutex input_sync_;
  pthread_cond_t input_change_;
  gpio_bits_t gpio_inputs_;

  Mutex frame_sync_;
  pthread_cond_t frame_done_;
  FrameCanvas *current_frame_;
  FrameCanvas *next_frame_;
  unsigned requested_frame_multiple_;
  // Counts swap points, so that a waiter can tell a swap from a spurious
  // wake-up of the condition.
  unsigned swap_points_;
};

}  // namespace rgb_matrix

#endif  // RGBMATRIX_LED_MATRIX_IMPL_H
