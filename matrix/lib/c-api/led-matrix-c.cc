// The C interface: each handle is the library object itself, seen through
// another pointer type.
#include "led-matrix-c.h"

#include <stdio.h>

#include "graphics.h"
#include "led-matrix.h"

namespace {

using rgb_matrix::FrameCanvas;
using rgb_matrix::RGBMatrix;
using rgb_matrix::RuntimeOptions;

// led_canvas_set_pixels() casts a whole array of C colours, so a difference in size would misplace
// every element after the first. Only the size is checked here, not the order of the members.
static_assert(sizeof(::Color) == sizeof(rgb_matrix::Color),
              "C colours are passed to the library unchanged");

// The cast adjusts no address and checks nothing: a handle must come from a pointer of exactly
// this type, as the create functions make it.
RGBMatrix *ToMatrix(RGBLedMatrix *matrix) {
  return reinterpret_cast<RGBMatrix *>(matrix);
}
// A NULL handle stays a NULL pointer, which led_matrix_swap_on_vsync() passes on as it is.
FrameCanvas *ToCanvas(LedCanvas *canvas) {
  return reinterpret_cast<FrameCanvas *>(canvas);
}
const FrameCanvas *ToCanvas(const LedCanvas *canvas) {
  return reinterpret_cast<const FrameCanvas *>(canvas);
}
LedCanvas *ToHandle(FrameCanvas *canvas) {
  return reinterpret_cast<LedCanvas *>(canvas);
}
rgb_matrix::Font *ToFont(LedFont *font) {
  return reinterpret_cast<rgb_matrix::Font *>(font);
}
LedFont *ToHandle(rgb_matrix::Font *font) {
  return reinterpret_cast<LedFont *>(font);
}

// A zero field keeps the default; false never clears a default that is true.
template <typename T>
void TakeIfSet(T value, T *option) {
  // Zero, false and NULL all count as "not set", while a negative number is taken. Both parameters
  // share one T, so a C field whose type differs from the option's fails to compile instead of
  // being converted silently.
  if (value) *option = value;
}

// Works field by field, so a new option needs a line here and one in WriteBack(); without the
// first the caller's value is ignored, without the second the caller never sees the value in
// effect. For text options the pointer is taken, not a copy of the text, so the text must outlive
// its use by the options.
void MergeInto(const RGBLedMatrixOptions &c, RGBMatrix::Options *o) {
  TakeIfSet(c.hardware_mapping, &o->hardware_mapping);
  TakeIfSet(c.rows, &o->rows);
  TakeIfSet(c.cols, &o->cols);
  TakeIfSet(c.chain_length, &o->chain_length);
  TakeIfSet(c.parallel, &o->parallel);
  TakeIfSet(c.pwm_bits, &o->pwm_bits);
  TakeIfSet(c.pwm_lsb_nanoseconds, &o->pwm_lsb_nanoseconds);
  TakeIfSet(c.pwm_dither_bits, &o->pwm_dither_bits);
  TakeIfSet(c.brightness, &o->brightness);
  TakeIfSet(c.scan_mode, &o->scan_mode);
  TakeIfSet(c.row_address_type, &o->row_address_type);
  TakeIfSet(c.multiplexing, &o->multiplexing);
  TakeIfSet(c.disable_hardware_pulsing, &o->disable_hardware_pulsing);
  TakeIfSet(c.show_refresh_rate, &o->show_refresh_rate);
  TakeIfSet(c.inverse_colors, &o->inverse_colors);
  TakeIfSet(c.led_rgb_sequence, &o->led_rgb_sequence);
  TakeIfSet(c.pixel_mapper_config, &o->pixel_mapper_config);
  TakeIfSet(c.panel_type, &o->panel_type);
  TakeIfSet(c.limit_refresh_rate_hz, &o->limit_refresh_rate_hz);
}

// The same rule holds for the runtime record: a gpio_slowdown of 0 can't be asked for here, it
// means the library's default.
void MergeInto(const RGBLedRuntimeOptions &c, RuntimeOptions *o) {
  TakeIfSet(c.gpio_slowdown, &o->gpio_slowdown);
  TakeIfSet(c.daemon, &o->daemon);
  TakeIfSet(c.drop_privileges, &o->drop_privileges);
  TakeIfSet(c.do_gpio_init, &o->do_gpio_init);
  TakeIfSet(c.drop_priv_user, &o->drop_priv_user);
  TakeIfSet(c.drop_priv_group, &o->drop_priv_group);
}

// Unlike MergeInto() this copies zero and false too, so the record ends up with the complete set
// of values in effect: rows that came in as 0 go back as the default number of rows.
void WriteBack(const RGBMatrix::Options &o, RGBLedMatrixOptions *c) {
  c->hardware_mapping = o.hardware_mapping;
  c->rows = o.rows;
  c->cols = o.cols;
  c->chain_length = o.chain_length;
  c->parallel = o.parallel;
  c->pwm_bits = o.pwm_bits;
  c->pwm_lsb_nanoseconds = o.pwm_lsb_nanoseconds;
  c->pwm_dither_bits = o.pwm_dither_bits;
  c->brightness = o.brightness;
  c->scan_mode = o.scan_mode;
  c->row_address_type = o.row_address_type;
  c->multiplexing = o.multiplexing;
  c->disable_hardware_pulsing = o.disable_hardware_pulsing;
  c->show_refresh_rate = o.show_refresh_rate;
  c->inverse_colors = o.inverse_colors;
  c->led_rgb_sequence = o.led_rgb_sequence;
  c->pixel_mapper_config = o.pixel_mapper_config;
  c->panel_type = o.panel_type;
  c->limit_refresh_rate_hz = o.limit_refresh_rate_hz;
}

void WriteBack(const RuntimeOptions &o, RGBLedRuntimeOptions *c) {
  c->gpio_slowdown = o.gpio_slowdown;
  c->daemon = o.daemon;
  c->drop_privileges = o.drop_privileges;
  c->do_gpio_init = o.do_gpio_init;
  c->drop_priv_user = o.drop_priv_user;
  c->drop_priv_group = o.drop_priv_group;
}

// The records merged over the defaults, then the --led-* flags of argv (when
// given) applied; false after the flags' messages and help on stderr.
bool MergeAndParse(const RGBLedMatrixOptions *opts,
                   const RGBLedRuntimeOptions *rt_opts, int *argc, char ***argv,
                   bool remove_consumed_flags,
                   RGBMatrix::Options *matrix_options,
                   RuntimeOptions *runtime_options) {
  // The merged records are kept apart from the parser's output, because the parser works directly
  // on *matrix_options and *runtime_options, and the help after a failure needs the values from
  // before the flags.
  RGBMatrix::Options default_opts;
  RuntimeOptions default_rt;
  if (opts) MergeInto(*opts, &default_opts);
  if (rt_opts) MergeInto(*rt_opts, &default_rt);

  *matrix_options = default_opts;
  *runtime_options = default_rt;
  // Both pointers are needed; with either one NULL the flags are skipped and the merged records
  // are the result.
  if (argc != NULL && argv != NULL) {
    if (!rgb_matrix::ParseOptionsFromFlags(argc, argv, matrix_options,
                                           runtime_options,
                                           remove_consumed_flags)) {
      // The help shows the caller's own record values as the defaults, not just the library's.
      rgb_matrix::PrintMatrixFlags(stderr, default_opts, default_rt);
      return false;
    }
  }
  return true;
}

// The one routine behind every option-taking create function.
RGBLedMatrix *led_matrix_create_from_options_optional_edit(
    RGBLedMatrixOptions *opts, RGBLedRuntimeOptions *rt_opts, int *argc,
    char ***argv, bool remove_consumed_flags) {
  RGBMatrix::Options matrix_options;
  RuntimeOptions runtime_options;
  // Returns ahead of the write-back, so after a flag error both records still hold what the caller
  // put in.
  if (!MergeAndParse(opts, rt_opts, argc, argv, remove_consumed_flags,
                     &matrix_options, &runtime_options)) {
    return NULL;
  }

  // Done before the matrix is made, so the records show the merged and parsed options even when
  // creation gives NULL. Each record is optional.
  if (opts) WriteBack(matrix_options, opts);
  if (rt_opts) WriteBack(runtime_options, rt_opts);

  return reinterpret_cast<RGBLedMatrix *>(
      RGBMatrix::CreateFromOptions(matrix_options, runtime_options));
}

}  // namespace

extern "C" {

// Consumed flags are taken out of the caller's argc and argv. Runtime options start from the
// library's defaults and can be changed by flags only; with no runtime record, their final values
// are not reported back.
RGBLedMatrix *led_matrix_create_from_options(RGBLedMatrixOptions *opts,
                                             int *argc, char ***argv) {
  return led_matrix_create_from_options_optional_edit(opts, NULL, argc, argv,
                                                      true);
}

RGBLedMatrix *led_matrix_create_from_options_const_argv(
    RGBLedMatrixOptions *opts, int argc, char **argv) {
  // The parser works on copies, so the caller's array stays as it was.
  return led_matrix_create_from_options_optional_edit(opts, NULL, &argc, &argv,
                                                      false);
}

// The NULL argc and argv switch off flag parsing, so the outcome depends on the two records and
// the defaults alone. Both records are still filled in on return.
RGBLedMatrix *led_matrix_create_from_options_and_rt_options(
    RGBLedMatrixOptions *opts, RGBLedRuntimeOptions *rt_opts) {
  return led_matrix_create_from_options_optional_edit(opts, rt_opts, NULL, NULL,
                                                      false);
}

// The record starts out zeroed, so everything but these three fields keeps its default, and so
// does any of the three passed as 0: (0, 2, 1) means default rows, a chain of 2 and 1 parallel.
// The values written back go to the local record and are lost.
RGBLedMatrix *led_matrix_create(int rows, int chained, int parallel) {
  RGBLedMatrixOptions opts = {};
  opts.rows = rows;
  opts.chain_length = chained;
  opts.parallel = parallel;
  return led_matrix_create_from_options(&opts, NULL, NULL);
}

// Prints the library's own defaults, whereas the help from MergeAndParse() prints those merged
// with the caller's records.
void led_matrix_print_flags(FILE *out) {
  RuntimeOptions rt_opt;
  rt_opt.daemon = -1;  // A negative value leaves the flag out of the help.
  rt_opt.drop_privileges = -1;
  rgb_matrix::PrintMatrixFlags(out, RGBMatrix::Options(), rt_opt);
}

// Deleting NULL does nothing. Every copy of the handle is invalid afterwards.
void led_matrix_delete(RGBLedMatrix *matrix) { delete ToMatrix(matrix); }

// Turns the library's true or false into the C habit of 0 for success and -1 for failure.
int led_matrix_publish_live_picture(RGBLedMatrix *matrix, const char *png_path,
                                    int interval_ms) {
  return ToMatrix(matrix)->PublishLivePicture(png_path, interval_ms) ? 0 : -1;
}

// This is no plain getter: it makes the same call as led_matrix_swap_on_vsync() with a NULL
// canvas, and returns what the swap returns.
LedCanvas *led_matrix_get_canvas(RGBLedMatrix *matrix) {
  return ToHandle(ToMatrix(matrix)->SwapOnVSync(NULL, 1));
}

// This interface has delete functions for matrices and fonts, but none for canvases.
LedCanvas *led_matrix_create_offscreen_canvas(RGBLedMatrix *matrix) {
  return ToHandle(ToMatrix(matrix)->CreateFrameCanvas());
}

// The caller should go on with the returned handle, not the one passed in. The second argument is
// fixed at 1, so C callers can't choose another.
LedCanvas *led_matrix_swap_on_vsync(RGBLedMatrix *matrix, LedCanvas *canvas) {
  return ToHandle(ToMatrix(matrix)->SwapOnVSync(ToCanvas(canvas), 1));
}

// Out-of-range values are clamped, not refused: 0 becomes 1 and 200 becomes 100. This differs from
// brightness 0 in the options record, which keeps the default.
void led_matrix_set_brightness(RGBLedMatrix *matrix, uint8_t brightness) {
  // Stored as the frames use it, so that led_matrix_get_brightness tells
  // the brightness on the panel.
  ToMatrix(matrix)->SetBrightness(
      brightness < 1 ? 1 : brightness > 100 ? 100 : brightness);
}

uint8_t led_matrix_get_brightness(RGBLedMatrix *matrix) {
  return ToMatrix(matrix)->brightness();
}

// With a NULL canvas neither output is written, so callers that may pass one must set width and
// height beforehand. Either output pointer may be NULL when only the other size is wanted.
void led_canvas_get_size(const LedCanvas *canvas, int *width, int *height) {
  if (canvas == NULL) return;
  const FrameCanvas *frame = ToCanvas(canvas);
  if (width != NULL) *width = frame->width();
  if (height != NULL) *height = frame->height();
}

void led_canvas_set_pixel(LedCanvas *canvas, int x, int y, uint8_t r, uint8_t g,
                          uint8_t b) {
  ToCanvas(canvas)->SetPixel(x, y, r, g, b);
}

// No array length is passed along, so colors must hold one entry for each pixel of the rectangle:
// 512 for 32 by 16. The cast relies on the size check at the top.
void led_canvas_set_pixels(LedCanvas *canvas, int x, int y, int width,
                           int height, Color *colors) {
  ToCanvas(canvas)->SetPixels(x, y, width, height,
                              reinterpret_cast<rgb_matrix::Color *>(colors));
}

void led_canvas_clear(LedCanvas *canvas) { ToCanvas(canvas)->Clear(); }

void led_canvas_fill(LedCanvas *canvas, uint8_t r, uint8_t g, uint8_t b) {
  ToCanvas(canvas)->Fill(r, g, b);
}

// The handle is not NULL even when loading fails, so a NULL test can't detect a bad file. It is to
// be released with delete_font().
LedFont *load_font(const char *bdf_font_file) {
  rgb_matrix::Font *font = new rgb_matrix::Font();
  font->LoadFont(bdf_font_file);  // A font that fails to load has no glyphs.
  return ToHandle(font);
}

int baseline_font(LedFont *font) { return ToFont(font)->baseline(); }

int height_font(LedFont *font) { return ToFont(font)->height(); }

// The outline font is a handle of its own, with its own delete_font() call; deleting one does not
// delete the other.
LedFont *create_outline_font(LedFont *font) {
  return ToHandle(ToFont(font)->CreateOutlineFont());
}

// NULL is allowed here, unlike in the drawing functions, which dereference the font.
void delete_font(LedFont *font) { delete ToFont(font); }

// Same as led_canvas_set_image() but without its result; callers who need to know the outcome use
// that one.
void set_image(LedCanvas *c, int canvas_offset_x, int canvas_offset_y,
               const uint8_t *image_buffer, size_t buffer_size_bytes,
               int image_width, int image_height, char is_bgr) {
  led_canvas_set_image(c, canvas_offset_x, canvas_offset_y, image_buffer,
                       buffer_size_bytes, image_width, image_height, is_bgr);
}

// Any nonzero is_bgr selects BGR order, not just 1. The buffer's size goes along with the image's
// dimensions, so it must be the size in bytes, not in pixels.
int led_canvas_set_image(LedCanvas *c, int canvas_offset_x,
                         int canvas_offset_y, const uint8_t *image_buffer,
                         size_t buffer_size_bytes, int image_width,
                         int image_height, char is_bgr) {
  return rgb_matrix::SetImage(ToCanvas(c), canvas_offset_x, canvas_offset_y,
                              image_buffer, buffer_size_bytes, image_width,
                              image_height, is_bgr != 0);
}

// The NULL is the background colour: none is given, so only the text colour is passed. The font
// handle is dereferenced and must not be NULL.
int draw_text(LedCanvas *c, LedFont *font, int x, int y, uint8_t r, uint8_t g,
              uint8_t b, const char *utf8_text, int kerning_offset) {
  const rgb_matrix::Color color(r, g, b);
  return rgb_matrix::DrawText(ToCanvas(c), *ToFont(font), x, y, color, NULL,
                              utf8_text, kerning_offset);
}

int vertical_draw_text(LedCanvas *c, LedFont *font, int x, int y, uint8_t r,
                       uint8_t g, uint8_t b, const char *utf8_text,
                       int kerning_offset) {
  const rgb_matrix::Color color(r, g, b);
  return rgb_matrix::VerticalDrawText(ToCanvas(c), *ToFont(font), x, y, color,
                                      NULL, utf8_text, kerning_offset);
}

// The background is passed by address and lives on this function's stack, so the pointer holds
// only for the length of the call. The same goes for the vertical form below.
int draw_text_with_background(LedCanvas *c, LedFont *font, int x, int y,
                              uint8_t r, uint8_t g, uint8_t b, uint8_t bg_r,
                              uint8_t bg_g, uint8_t bg_b, const char *utf8_text,
                              int kerning_offset) {
  const rgb_matrix::Color color(r, g, b), background(bg_r, bg_g, bg_b);
  return rgb_matrix::DrawText(ToCanvas(c), *ToFont(font), x, y, color,
                              &background, utf8_text, kerning_offset);
}

int vertical_draw_text_with_background(LedCanvas *c, LedFont *font, int x,
                                       int y, uint8_t r, uint8_t g, uint8_t b,
                                       uint8_t bg_r, uint8_t bg_g,
                                       uint8_t bg_b, const char *utf8_text,
                                       int kerning_offset) {
  const rgb_matrix::Color color(r, g, b), background(bg_r, bg_g, bg_b);
  return rgb_matrix::VerticalDrawText(ToCanvas(c), *ToFont(font), x, y, color,
                                      &background, utf8_text, kerning_offset);
}

void draw_circle(LedCanvas *c, int xx, int y, int radius, uint8_t r, uint8_t g,
                 uint8_t b) {
  rgb_matrix::DrawCircle(ToCanvas(c), xx, y, radius,
                         rgb_matrix::Color(r, g, b));
}

void draw_line(LedCanvas *c, int x0, int y0, int x1, int y1, uint8_t r,
               uint8_t g, uint8_t b) {
  rgb_matrix::DrawLine(ToCanvas(c), x0, y0, x1, y1, rgb_matrix::Color(r, g, b));
}

}  // extern "C"

// -- Checking a configuration before a matrix is made: what a binding needs
// to refuse a choice before the library would stop the process for it.

extern "C" {

const char *led_matrix_hardware_mapping_name(int index) {
  return rgb_matrix::HardwareMappingName(index);
}

// Without arguments this returns before any merge, so the records stay exactly as they were. Once
// argc is at least 1, success fills them in completely, zero fields included, even if no flag
// changed anything; on false they are left alone.
bool led_matrix_parse_flags(RGBLedMatrixOptions *opts,
                            RGBLedRuntimeOptions *rt_opts, int argc,
                            char **argv) {
  if (argv == NULL || argc < 1) return true;
  RGBMatrix::Options matrix_options;
  RuntimeOptions runtime_options;
  // The parser works on copies, so the caller's array stays as it was.
  if (!MergeAndParse(opts, rt_opts, &argc, &argv, false, &matrix_options,
                     &runtime_options)) {
    return false;
  }
  if (opts) WriteBack(matrix_options, opts);
  if (rt_opts) WriteBack(runtime_options, rt_opts);
  return true;
}

// Merges just as the create functions do, so zero fields are checked as the defaults they stand
// for, and a NULL record means all defaults. The records are const: the values checked are not
// written back. Flags play no part, so a caller with flags runs led_matrix_parse_flags() first and
// checks the records it filled in.
bool led_matrix_check_options(const RGBLedMatrixOptions *opts,
                              const RGBLedRuntimeOptions *rt_opts) {
  RGBMatrix::Options matrix_options;
  RuntimeOptions runtime_options;
  if (opts) MergeInto(*opts, &matrix_options);
  if (rt_opts) MergeInto(*rt_opts, &runtime_options);
  return rgb_matrix::CheckMatrixOptions(matrix_options, runtime_options);
}

}  // extern "C"
