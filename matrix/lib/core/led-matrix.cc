// The matrix: creation in its fixed order, frames, swapping, pixel mapping
// and settings.
#include "led-matrix.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <functional>
#include <string>

#include "fatal-assert.h"
#include "framebuffer-internal.h"
#include "gpio.h"
#include "led-matrix-impl.h"
#include "live-picture.h"
#include "multiplex-mappers-internal.h"
#include "pixel-mapper.h"
#include "platform.h"
#include "process-setup.h"

namespace rgb_matrix {

using internal::Framebuffer;
using internal::PixelDesignator;
using internal::PixelDesignatorMap;

namespace {
// The refresh thread runs on the core that start-up keeps free of other work.
constexpr int kRefreshPriority = 99;
// The mask has one bit per CPU: 1 << 3 is 8, which selects CPU 3 alone, counted from 0.
constexpr uint32_t kRefreshCpuMask = 1 << 3;
// Largest canvas a pixel mapper may offer: 512 times the station's 128 x 64
// panel, about 100 MB of pixel designators.
constexpr int kMaxVisiblePixels = 1 << 22;
// The same bound for the panels themselves.
constexpr int kMaxPanelPixels = kMaxVisiblePixels;
// CreateFrameCanvas reports at each multiple of this count, so 500, 1000 and 1500 frames each give
// one message.
constexpr size_t kFrameWarningInterval = 500;

// Brings a brightness into 1 to 100 percent: 0 becomes 1 and 255 becomes 100.
// FrameCanvas::SetBrightness passes through here, so a frame set by way of the canvas is never
// asked for brightness 0.
uint8_t ClampBrightness(int b) {
  if (b < 1) return 1;
  if (b > 100) return 100;
  return static_cast<uint8_t>(b);
}
}  // namespace

// -- RGBMatrix::Impl

RGBMatrix::Impl::Impl(GPIO *io, const Options &options)
    : params_(options),
      do_luminance_correct_(true),
      active_(NULL),
      io_(NULL),
      updater_(NULL),
      shared_pixel_mapper_(NULL),
      user_output_bits_(0),
      live_picture_(NULL) {
  // CreateFromOptions has already run the same check in OptionsUsable and reported any error
  // there, so a failure here means that Impl was constructed without it.
  RGBM_ASSERT(params_.Validate(NULL));

  // Multiplexing counts from 1, with 0 for none: option 1 picks muxers[0]. The mapper stays NULL
  // otherwise, which ApplyPixelMapper accepts as nothing to do.
  const internal::MultiplexMapper *multiplex_mapper = NULL;
  const internal::MuxMapperList &muxers =
      internal::GetRegisteredMultiplexMappers();
  if (params_.multiplexing > 0 &&
      static_cast<size_t>(params_.multiplexing) <= muxers.size()) {
    multiplex_mapper = muxers[params_.multiplexing - 1];
    // Overwrites the panel size in params_ with the size as wired. Frames, GPIO set-up and the
    // live picture below all take this edited size; the visible shape comes back when the same
    // mapper is applied at the end of the constructor.
    multiplex_mapper->EditColsRows(&params_.cols, &params_.rows);
  }

  // Comes before the first frame and before SetGPIO, which reads the chosen mapping back through
  // Framebuffer::hardware_mapping().
  Framebuffer::InitHardwareMapping(params_.hardware_mapping);
  // The first frame has to exist before a mapper is applied: shared_pixel_mapper_ is NULL until a
  // Framebuffer has been given its address, and ApplyPixelMapper dereferences it.
  active_ = CreateFrameCanvas();
  active_->Clear();
  // With a NULL io this attaches nothing and StartRefresh declines, so CreateFromOptions can build
  // the matrix first and attach the GPIO later.
  SetGPIO(io, true);

  // The multiplex mapper goes first, so that the named mappers work on the panel as it looks and
  // not as it is wired. Each mapper builds on the result of the one before; swapping these two
  // calls would give another picture.
  ApplyPixelMapper(multiplex_mapper);
  ApplyNamedPixelMappers(options.pixel_mapper_config, params_.chain_length,
                         params_.parallel);
}

// The order of teardown matters. The live picture's thread copies frames through updater_, so it
// is joined before the updater is deleted, and the refresh thread reads frames and pins, so it
// ends before either is touched here.
RGBMatrix::Impl::~Impl() {
  // The status file says stopped; the last picture stays.
  delete live_picture_;
  // Stop only asks; WaitStopped makes sure that Run has returned before the object it runs on is
  // deleted. A matrix that never started refreshing has no updater.
  if (updater_) {
    updater_->Stop();
    updater_->WaitStopped();
    delete updater_;
  }
  // The panel goes dark: one cleared frame after the refresh has stopped.
  active_->Clear();
  // Written from this thread, which is possible only because the refresh thread no longer drives
  // the pins. Without an attached GPIO there is no panel to darken.
  if (io_) active_->framebuffer()->DumpToMatrix(io_, 0);
  // Every canvas from CreateFrameCanvas is freed here, so a caller's pointers to them end with the
  // matrix. The map goes last because the frames were constructed with the address of its pointer.
  for (FrameCanvas *frame : created_frames_) delete frame;
  delete shared_pixel_mapper_;
}

// Attaches the GPIO at most once and then starts the refresh if asked. A second call skips the
// set-up and can still start the thread. There is no return value: a refused board shows as io_
// still being NULL.
void RGBMatrix::Impl::SetGPIO(GPIO *io, bool start_thread) {
  if (io != NULL && io_ == NULL) {
    // The claim precedes every access to the pins, and io_ is set only after it. A refused matrix
    // therefore never writes to the board, not even in its destructor, which tests io_.
    if (!board_claim_.Take()) return;  // It said who has the board.
    io_ = io;
    // The platform learns the panel (the emulated board wires its virtual
    // panel from it) before the pins are set up.
    internal::ThePlatform().DescribePanel(
        *Framebuffer::hardware_mapping(), params_.rows,
        params_.cols * params_.chain_length, params_.parallel,
        params_.row_address_type);
    // Pins and pulse timing are set up before InitializePanels, which sends its data over those
    // same pins.
    Framebuffer::InitGPIO(io_, params_.rows, params_.parallel,
                          !params_.disable_hardware_pulsing,
                          params_.pwm_lsb_nanoseconds, params_.pwm_dither_bits,
                          params_.row_address_type);
    // The panels of a chain are addressed as one long row, so the width is that of the whole
    // chain: 128 columns and a chain of 3 give 384.
    Framebuffer::InitializePanels(io_, params_.panel_type,
                                  params_.cols * params_.chain_length);
  }
  // The result is dropped on purpose of design here: without a GPIO it is false and the matrix
  // simply stays unrefreshed.
  if (start_thread) StartRefresh();
}

// Can be called again without harm: a running thread gives true and no second one is made. Without
// an attached GPIO it gives false. A matrix created with a negative daemon option gets its thread
// through this call.
bool RGBMatrix::Impl::StartRefresh() {
  if (updater_) return true;
  if (io_ == NULL) return false;
  // The thread begins with the active frame on display; later frames reach it through SwapOnVSync.
  updater_ = new UpdateThread(io_, active_, params_.pwm_dither_bits,
                              params_.show_refresh_rate,
                              params_.limit_refresh_rate_hz);
  updater_->Start(kRefreshPriority, kRefreshCpuMask);
  return true;
}

// Stops the present live picture before anything else, which waits for its thread and its last
// status file. A failed start therefore leaves no live picture at all, not the earlier one.
bool RGBMatrix::Impl::PublishLivePicture(const char *png_path, int interval_ms,
                                         std::string *error) {
  delete live_picture_;
  live_picture_ = NULL;
  if (png_path == NULL || png_path[0] == '\0') return true;
  internal::LivePictureSource source;
  // These are the sizes as wired, after any multiplex edit, because the copied words are laid out
  // like the frame's planes and not like the visible canvas.
  source.rows = params_.rows;
  source.columns = params_.cols * params_.chain_length;
  source.parallel = params_.parallel;
  source.mapping = Framebuffer::hardware_mapping();
  source.showing.plane_ns = internal::PlaneTimings(params_.pwm_lsb_nanoseconds,
                                                   params_.pwm_dither_bits);
  if (updater_) {
    // The picture is computed with the lowest plane of each of the four refreshes in the cycle, so
    // that dithering shows in it as it does on the panel.
    for (int i = 0; i < 4; ++i) {
      source.showing.start_bits[i] = updater_->start_bits()[i];
    }
    // The function is called on the live picture's thread and holds a plain pointer. That pointer
    // stays valid because the destructor deletes live_picture_ before updater_.
    UpdateThread *const updater = updater_;
    source.copy_shown = [updater](std::vector<gpio_bits_t> *words,
                                  int *pwm_bits) {
      updater->CopyShown(words, pwm_bits);
    };
  } else {
    // Nothing refreshes: the frame on display is the active one, and swaps
    // come from the caller's own thread.
    Impl *const self = this;
    source.copy_shown = [self](std::vector<gpio_bits_t> *words, int *pwm_bits) {
      internal::CopyFramePlanes(*self->active_->framebuffer(), words, pwm_bits);
    };
  }
  live_picture_ =
      internal::LivePicture::Start(png_path, interval_ms, source, error);
  return live_picture_ != NULL;
}

// Makes a frame that belongs to the matrix and takes over its current settings. All frames are
// given the address of the same map pointer, so a pixel mapper applied later reaches those that
// already exist.
FrameCanvas *RGBMatrix::Impl::CreateFrameCanvas() {
  FrameCanvas *result = new FrameCanvas(new Framebuffer(
      params_.rows, params_.cols * params_.chain_length, params_.parallel,
      params_.scan_mode, params_.led_rgb_sequence, params_.inverse_colors,
      &shared_pixel_mapper_));
  // The first frame decides the matrix's luminance setting, replacing the value from the
  // initializer list. Later frames are set to whatever the matrix holds by then.
  if (created_frames_.empty()) {
    do_luminance_correct_ = result->framebuffer()->luminance_correct();
  }
  result->SetPWMBits(params_.pwm_bits);
  result->set_luminance_correct(do_luminance_correct_);
  // The mask narrows the option to the 8 bits that SetBrightness takes; the canvas then clamps it
  // to 1 to 100.
  result->SetBrightness(params_.brightness & 0xff);

  created_frames_.push_back(result);
  const size_t count = created_frames_.size();
  if (count % kFrameWarningInterval == 0) {
    // The long explanation appears once, at 500 frames; 1000, 1500 and so on get the short line.
    if (count == kFrameWarningInterval) {
      fprintf(stderr,
              "CreateFrameCanvas() called %d times; Usually you only want to "
              "call it once (or at most a few times) for double-buffering. "
              "These frames will not be freed until the end of the program.\n"
              "Typical reasons: \n"
              "  * Accidentally called CreateFrameCanvas() inside your inner "
              "loop (move outside the loop. Create offscreen-canvas once, "
              "then re-use. See SwapOnVSync() examples).\n"
              "  * Pre-computing many frames? Record them once with a "
              "StreamWriter (content-streamer.h) and play them back with a "
              "StreamReader instead of keeping them all as frames.\n",
              static_cast<int>(count));
    } else {
      fprintf(stderr, "FYI: CreateFrameCanvas() now called %d times.\n",
              static_cast<int>(count));
    }
  }
  return result;
}

// Without a refresh thread there is no swap point: the result is NULL and the active frame stays.
// Otherwise the caller gets back the frame that was on display and can draw the next picture into
// it.
FrameCanvas *RGBMatrix::Impl::SwapOnVSync(FrameCanvas *other,
                                          unsigned framerate_fraction) {
  if (updater_ == NULL) return NULL;
  // A fraction of 0 counts as 1, a swap at the next refresh; 2 would allow a swap at every second
  // one.
  FrameCanvas *previous = updater_->SwapOnVSync(
      other, framerate_fraction == 0 ? 1 : framerate_fraction);
  // The active frame follows the display, so drawing and settings through RGBMatrix act on the
  // frame just handed over. A NULL frame leaves it alone.
  if (other) active_ = other;
  return previous;
}

// Builds a new map by looking each visible pixel up in the present one, so mappers stack. If a
// mapper sends visible (0, 0) to (63, 0), the new entry at (0, 0) is a copy of the old entry at
// (63, 0), wherever earlier mappers had put that. On failure the present map stays in use.
bool RGBMatrix::Impl::ApplyPixelMapper(const PixelMapper *mapper) {
  if (mapper == NULL) return true;
  PixelDesignatorMap *const old_mapper = shared_pixel_mapper_;
  const int old_width = old_mapper->width();
  const int old_height = old_mapper->height();
  int new_width, new_height;
  if (!mapper->GetSizeMapping(old_width, old_height, &new_width,
                              &new_height)) {
    return false;
  }
  // A mapper list can run away ("U-mapper;U-mapper;..." doubles the height
  // each time until the size overflows): such a canvas is refused.
  if (new_width <= 0 || new_height <= 0 ||
      static_cast<int64_t>(new_width) * new_height > kMaxVisiblePixels) {
    // The bound is 4194304 pixels: 2048 x 2048 just fits and 2048 x 2049 does not. The product is
    // taken in 64 bits because 65536 x 65536 is 2^32, which an int cannot hold.
    fprintf(stderr,
            "%s: a visible canvas of %dx%d is not usable (1 to %d pixels); "
            "keeping %dx%d\n",
            mapper->GetName(), new_width, new_height, kMaxVisiblePixels,
            old_width, old_height);
    return false;
  }
  // The fill colour bits do not depend on the position of pixels, so they carry over unchanged.
  PixelDesignatorMap *new_mapper = new PixelDesignatorMap(
      new_width, new_height, old_mapper->GetFillColorBits());
  for (int y = 0; y < new_height; ++y) {
    for (int x = 0; x < new_width; ++x) {
      // Starting at -1 means that a mapper which leaves the position unset is caught by the range
      // check below.
      int orig_x = -1, orig_y = -1;
      mapper->MapVisibleToMatrix(old_width, old_height, x, y, &orig_x,
                                 &orig_y);
      if (orig_x < 0 || orig_y < 0 || orig_x >= old_width ||
          orig_y >= old_height) {
        fprintf(stderr,
                "Error in PixelMapper: (%d, %d) -> (%d, %d) [range: %dx%d]\n",
                x, y, orig_x, orig_y, old_width, old_height);
        // One bad position does not reject the mapper: that pixel keeps the entry the new map was
        // constructed with, and the rest are still mapped.
        continue;
      }
      *new_mapper->get(x, y) = *old_mapper->get(orig_x, orig_y);
    }
  }
  // The designators were copied by value, so nothing in the new map refers to the old one.
  delete old_mapper;
  shared_pixel_mapper_ = new_mapper;
  // Frames reach the new map through the shared pointer, but each has to be told that it changed.
  for (FrameCanvas *frame : created_frames_) frame->framebuffer()->MapChanged();
  return true;
}

// Applies the list from left to right. A name that was not found arrives as NULL and changes
// nothing, and neither does a mapper that is refused; the ones after it still apply to the map as
// it stands.
bool RGBMatrix::Impl::ApplyNamedPixelMappers(const char *pixel_mapper_config,
                                             int chain, int parallel) {
  internal::ForEachNamedPixelMapper(
      pixel_mapper_config, chain, parallel,
      [this](const PixelMapper *mapper) { ApplyPixelMapper(mapper); });
  return true;
}

// Changes the active frame only. The value is kept for frames created from now on, while other
// existing frames keep theirs; a rejected value is not remembered.
bool RGBMatrix::Impl::SetPWMBits(uint8_t value) {
  const bool accepted = active_->SetPWMBits(value);
  if (accepted) params_.pwm_bits = value;
  return accepted;
}

uint8_t RGBMatrix::Impl::pwmbits() { return params_.pwm_bits; }

// Like the PWM bits, this reaches the active frame and future ones, not the other frames that
// already exist.
void RGBMatrix::Impl::set_luminance_correct(bool on) {
  active_->set_luminance_correct(on);
  do_luminance_correct_ = on;
}

bool RGBMatrix::Impl::luminance_correct() const {
  return do_luminance_correct_;
}

// Unlike the two settings above, brightness goes to every existing frame, so a swap does not bring
// back the old brightness.
void RGBMatrix::Impl::SetBrightness(uint8_t brightness) {
  for (FrameCanvas *frame : created_frames_) frame->SetBrightness(brightness);
  params_.brightness = brightness;
}

uint8_t RGBMatrix::Impl::brightness() { return params_.brightness; }

// The GPIO has 32 pins: bits above 31 are neither requested nor granted.
uint64_t RGBMatrix::Impl::RequestInputs(uint64_t all_interested_bits) {
  if (io_ == NULL) return 0;
  return io_->RequestInputs(static_cast<gpio_bits_t>(all_interested_bits));
}

// The refresh thread samples the inputs, so without it no change could ever be seen and the answer
// is 0 at once, without waiting for the timeout.
uint64_t RGBMatrix::Impl::AwaitInputChange(int timeout_ms) {
  if (updater_ == NULL) return 0;
  return updater_->AwaitInputChange(timeout_ms);
}

uint64_t RGBMatrix::Impl::RequestOutputs(uint64_t all_interested_bits) {
  if (io_ == NULL) return 0;
  const gpio_bits_t granted =
      io_->InitOutputs(static_cast<gpio_bits_t>(all_interested_bits), false);
  // Grants add up over several calls: 0x2 and later 0x4 leave 0x6. Only granted bits are stored,
  // not the ones asked for.
  user_output_bits_ |= granted;
  return granted;
}

void RGBMatrix::Impl::OutputGPIO(uint64_t output_bits) {
  if (io_ == NULL) return;
  // The granted bits serve as the mask, which keeps a caller's stray bits away from the pins that
  // drive the panel.
  io_->WriteMaskedBits(static_cast<gpio_bits_t>(output_bits),
                       static_cast<gpio_bits_t>(user_output_bits_));
}

// -- RGBMatrix

RGBMatrix::RGBMatrix(Impl *impl) : impl_(impl) {}
RGBMatrix::~RGBMatrix() { delete impl_; }

namespace internal {
// CreateFromOptions and CheckMatrixOptions both start here, so they refuse the same options with
// the same message. Validate has to come first: the arithmetic below relies on the ranges it
// enforces.
bool OptionsUsable(const RGBMatrix::Options &options,
                   const RuntimeOptions &runtime_options) {
  std::string error;
  if (!options.Validate(&error)) {
    fprintf(stderr, "%s\n", error.c_str());
    return false;
  }
  // Columns and chain length have no upper bound of their own; a product
  // past any real panel would overflow or exhaust memory.
  // Validated: rows * parallel is at most 192, columns of one chain < 2^62.
  const int64_t chain_columns =
      static_cast<int64_t>(options.cols) * options.chain_length;
  // Dividing the limit avoids a product that could overflow. With 64 rows and one chain, 4194304 /
  // 64 allows 65536 columns: 128 columns in a chain of 512 pass, a chain of 513 is refused.
  if (chain_columns > kMaxPanelPixels / (options.rows * options.parallel)) {
    fprintf(stderr,
            "Panels of %d x %d x %d x %d pixels (--led-rows x --led-parallel "
            "x --led-cols x --led-chain) are more than one matrix can drive "
            "(at most %d in all).\n",
            options.rows, options.parallel, options.cols, options.chain_length,
            kMaxPanelPixels);
    return false;
  }
  // A multiplex mapper divides the rows; what it leaves must still be a
  // panel the frames can be laid out for (an even number, at least 4). The
  // mapper records this size, as it does again when the matrix is made.
  if (options.multiplexing > 0) {
    const internal::MultiplexMapper *mapper =
        internal::GetRegisteredMultiplexMappers()[options.multiplexing - 1];
    // Works on copies, so the caller's options keep the size that was asked for.
    int cols = options.cols, rows = options.rows;
    mapper->EditColsRows(&cols, &rows);
    // With a mapper that halves the rows, 8 become 4 and pass, 6 become 3 and fail as odd, and 4
    // become 2 and fail as too few.
    if (rows < 4 || rows % 2 != 0) {
      fprintf(stderr,
              "Multiplexing %d (%s) wires panels of %d rows (--led-rows) as "
              "%d physical rows; that needs to be an even number of at least "
              "4.\n",
              options.multiplexing, mapper->GetName(), options.rows, rows);
      return false;
    }
  }
  // The cast turns a negative value into a very large one, so a single comparison accepts just 0
  // to 5.
  if (static_cast<unsigned>(runtime_options.gpio_slowdown) > 5) {
    fprintf(stderr, "--led-slowdown-gpio=%d is outside usable range\n",
            runtime_options.gpio_slowdown);
    return false;
  }
  return true;
}

void ForEachNamedPixelMapper(
    const char *pixel_mapper_config, int chain, int parallel,
    const std::function<void(const PixelMapper *)> &found) {
  if (pixel_mapper_config == NULL || *pixel_mapper_config == '\0') return;
  const std::string config(pixel_mapper_config);
  size_t begin = 0;
  // For "U-mapper;Rotate:90", 18 characters long, the first segment ends at 8 and the next begins
  // at 9. No further semicolon is found, so end is 18 and begin becomes 19, which ends the loop.
  while (begin <= config.size()) {
    size_t end = config.find(';', begin);
    if (end == std::string::npos) end = config.size();
    const std::string segment = config.substr(begin, end - begin);
    begin = end + 1;

    // Only the first colon separates, so a parameter may contain more of them. Without a colon,
    // find gives npos and substr takes the whole segment as the name.
    const size_t colon = segment.find(':');
    const std::string name = segment.substr(0, colon);
    const bool has_parameter = colon != std::string::npos;
    const std::string parameter =
        has_parameter ? segment.substr(colon + 1) : std::string();
    // Empty segments, as in "a;;b" or after a final semicolon, are skipped silently; only one with
    // a parameter but no name is reported.
    if (name.empty()) {
      if (!parameter.empty()) {
        fprintf(stderr, "Stray parameter ':%s' without mapper name ?\n",
                parameter.c_str());
      }
      continue;
    }
    // A missing parameter and an empty one stay distinct: "Rotate" passes NULL, "Rotate:" passes
    // an empty string.
    found(FindPixelMapper(name.c_str(), chain, parallel,
                          has_parameter ? parameter.c_str() : NULL));
  }
}
}  // namespace internal

// Checks the options, opens the GPIO, becomes a daemon if asked, builds the matrix, attaches it to
// the board, drops root and then starts the live picture. Each step relies on those before it. The
// result is NULL after a failure, with whatever was built deleted again; otherwise the caller owns
// the matrix.
RGBMatrix *RGBMatrix::CreateFromOptions(const Options &options,
                                        const RuntimeOptions &runtime_options) {
  if (!internal::OptionsUsable(options, runtime_options)) return NULL;

  static GPIO io;  // Process-wide, shared by every matrix.
  // The board says why it has no registers: not a Raspberry Pi, emulator
  // settings that are wrong, or no root to open /dev/mem.
  if (runtime_options.do_gpio_init && !io.Init(runtime_options.gpio_slowdown)) {
    return NULL;
  }

  // Before any thread exists: daemon() keeps only the calling thread.
  if (runtime_options.daemon > 0) internal::BecomeDaemon();

  // Built without the GPIO because the constructor would start the refresh thread at once. SetGPIO
  // below can hold the thread back, and frames and mappers are complete before anything is shown.
  Impl *impl = new Impl(NULL, options);
  if (runtime_options.do_gpio_init) {
    // A daemon value of 0 or more starts the refresh now; a negative one leaves that to a later
    // StartRefresh.
    impl->SetGPIO(&io, runtime_options.daemon >= 0);
    if (impl->io_ == NULL) {  // Another matrix drives the board.
      delete impl;
      return NULL;
    }
  }

  // A drop asked for and failed fails the creation: the program must not
  // run on as root.
  if (runtime_options.drop_privileges > 0 &&
      !internal::DropPrivileges(runtime_options.drop_priv_user,
                                runtime_options.drop_priv_group)) {
    // Deleting also stops the refresh, darkens the panel and gives up the board.
    delete impl;
    return NULL;
  }
  // After the drop of root: the pictures are the program user's files. A
  // picture that can't start is said and the panel runs on without it.
  if (options.live_picture != NULL && options.live_picture[0] != '\0') {
    std::string why;
    if (!impl->PublishLivePicture(options.live_picture,
                                  options.live_picture_interval_ms, &why)) {
      fprintf(stderr, "Live picture: %s; the panel runs without it.\n",
              why.c_str());
    }
  }
  return new RGBMatrix(impl);
}

// Tells whether creation would get past its option checks, without making a matrix or attaching
// the GPIO. It stops at the first group of checks that fails.
bool CheckMatrixOptions(const RGBMatrix::Options &options,
                        const RuntimeOptions &runtime_options) {
  if (!internal::OptionsUsable(options, runtime_options)) return false;
  const HardwareMapping *mapping =
      Framebuffer::FindHardwareMapping(options.hardware_mapping);
  if (mapping == NULL ||
      !Framebuffer::DrivesParallelChains(*mapping, options.parallel)) {
    return false;
  }
  // The first matrix of the process makes the pulse generator, which ends
  // the process when the sound module is in the way of the PWM block.
  if (!options.disable_hardware_pulsing &&
      internal::ThePlatform().Family().HardwarePulserRefuses(
          mapping->output_enable)) {
    return false;
  }
  if (Framebuffer::ChipOfPanelType(options.panel_type) ==
      Framebuffer::kUnknownChip) {
    return false;
  }
  // The list is walked to its end even after a miss, so each unknown name gets its message in one
  // run.
  bool mappers_found = true;
  internal::ForEachNamedPixelMapper(
      options.pixel_mapper_config, options.chain_length, options.parallel,
      [&mappers_found](const PixelMapper *mapper) {
        if (mapper == NULL) mappers_found = false;
      });
  return mappers_found;
}

// The table ends at an entry with a NULL name. Walking up to the index instead of jumping to it
// makes a negative index or one past the end give NULL.
const char *HardwareMappingName(int index) {
  for (int i = 0; matrix_hardware_mappings[i].name; ++i) {
    if (i == index) return matrix_hardware_mappings[i].name;
  }
  return NULL;
}

// Either options pointer may be NULL, in which case defaults on the stack take its place. Given
// ones serve as the starting values and hold the parsed result afterwards.
RGBMatrix *RGBMatrix::CreateFromFlags(int *argc, char ***argv,
                                      Options *m_opt_in,
                                      RuntimeOptions *rt_opt_in,
                                      bool remove_consumed_options) {
  Options scratch_matrix;
  RuntimeOptions scratch_runtime;
  Options *mopt = m_opt_in ? m_opt_in : &scratch_matrix;
  RuntimeOptions *ropt = rt_opt_in ? rt_opt_in : &scratch_runtime;
  if (!ParseOptionsFromFlags(argc, argv, mopt, ropt,
                             remove_consumed_options)) {
    return NULL;
  }
  return CreateFromOptions(*mopt, *ropt);
}

// The size is that of the active frame's visible canvas, so it can change when a pixel mapper is
// applied.
int RGBMatrix::width() const { return impl_->active_->width(); }
int RGBMatrix::height() const { return impl_->active_->height(); }
void RGBMatrix::SetPixel(int x, int y, uint8_t red, uint8_t green,
                         uint8_t blue) {
  // Draws into the active frame, which is the one on display while the refresh runs; for a change
  // that appears all at once, draw into another canvas and swap it.
  impl_->active_->SetPixel(x, y, red, green, blue);
}
void RGBMatrix::Clear() { impl_->active_->Clear(); }
void RGBMatrix::Fill(uint8_t red, uint8_t green, uint8_t blue) {
  impl_->active_->Fill(red, green, blue);
}

FrameCanvas *RGBMatrix::CreateFrameCanvas() {
  return impl_->CreateFrameCanvas();
}
// Prints the reason itself, whereas the method of Impl hands it back so that CreateFromOptions can
// word its own message.
bool RGBMatrix::PublishLivePicture(const char *png_path, int interval_ms) {
  std::string why;
  if (impl_->PublishLivePicture(png_path, interval_ms, &why)) return true;
  fprintf(stderr, "Live picture: %s\n", why.c_str());
  return false;
}
FrameCanvas *RGBMatrix::SwapOnVSync(FrameCanvas *other,
                                    unsigned framerate_fraction) {
  return impl_->SwapOnVSync(other, framerate_fraction);
}
bool RGBMatrix::ApplyPixelMapper(const PixelMapper *mapper) {
  return impl_->ApplyPixelMapper(mapper);
}
bool RGBMatrix::SetPWMBits(uint8_t value) { return impl_->SetPWMBits(value); }
uint8_t RGBMatrix::pwmbits() { return impl_->pwmbits(); }
void RGBMatrix::set_luminance_correct(bool on) {
  impl_->set_luminance_correct(on);
}
bool RGBMatrix::luminance_correct() const {
  return impl_->luminance_correct();
}
void RGBMatrix::SetBrightness(uint8_t brightness) {
  impl_->SetBrightness(brightness);
}
uint8_t RGBMatrix::brightness() { return impl_->brightness(); }
uint64_t RGBMatrix::RequestInputs(uint64_t all_interested_bits) {
  return impl_->RequestInputs(all_interested_bits);
}
uint64_t RGBMatrix::AwaitInputChange(int timeout_ms) {
  return impl_->AwaitInputChange(timeout_ms);
}
uint64_t RGBMatrix::RequestOutputs(uint64_t all_interested_bits) {
  return impl_->RequestOutputs(all_interested_bits);
}
void RGBMatrix::OutputGPIO(uint64_t output_bits) {
  impl_->OutputGPIO(output_bits);
}
bool RGBMatrix::StartRefresh() { return impl_->StartRefresh(); }

// -- FrameCanvas

FrameCanvas::~FrameCanvas() { delete frame_; }
int FrameCanvas::width() const { return frame_->width(); }
int FrameCanvas::height() const { return frame_->height(); }
void FrameCanvas::SetPixel(int x, int y, uint8_t red, uint8_t green,
                           uint8_t blue) {
  frame_->SetPixel(x, y, red, green, blue);
}
void FrameCanvas::Clear() { frame_->Clear(); }
void FrameCanvas::Fill(uint8_t red, uint8_t green, uint8_t blue) {
  frame_->Fill(red, green, blue);
}
void FrameCanvas::SetPixels(int x, int y, int width, int height,
                            Color *colors) {
  frame_->SetPixels(x, y, width, height, colors);
}
bool FrameCanvas::SetPWMBits(uint8_t value) {
  return frame_->SetPWMBits(value);
}
uint8_t FrameCanvas::pwmbits() { return frame_->pwmbits(); }
void FrameCanvas::set_luminance_correct(bool on) {
  frame_->set_luminance_correct(on);
}
bool FrameCanvas::luminance_correct() const {
  return frame_->luminance_correct();
}
void FrameCanvas::SetBrightness(uint8_t brightness) {
  frame_->SetBrightness(ClampBrightness(brightness));
}
uint8_t FrameCanvas::brightness() { return frame_->brightness(); }
void FrameCanvas::Serialize(const char **data, size_t *len) const {
  frame_->Serialize(data, len);
}
bool FrameCanvas::Deserialize(const char *data, size_t len) {
  return frame_->Deserialize(data, len);
}
void FrameCanvas::CopyFrom(const FrameCanvas &other) {
  frame_->CopyFrom(other.frame_);
}

}  // namespace rgb_matrix
