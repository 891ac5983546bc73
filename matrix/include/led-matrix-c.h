/* The LED matrix for C programs: flat functions over opaque handles.
 *
 * In both option records a zero field (0, false or NULL) keeps the library's
 * default; the create functions write the values in effect back into the
 * records. Strings are not copied: they must outlive the matrix. */
#ifndef RGBMATRIX_LED_MATRIX_C_H
#define RGBMATRIX_LED_MATRIX_C_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#ifndef __cplusplus
#include <stdbool.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Opaque handles: the matrix, one of its frames, a font. */
struct RGBLedMatrix;
struct LedCanvas;
struct LedFont;
typedef struct RGBLedMatrix RGBLedMatrix;
typedef struct LedCanvas LedCanvas;
typedef struct LedFont LedFont;

/* The matrix options, field by field as in the C++ record. */
struct RGBLedMatrixOptions {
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
};
typedef struct RGBLedMatrixOptions RGBLedMatrixOptions;

/* The process options: GPIO speed, daemon, privileges. */
struct RGBLedRuntimeOptions {
  int gpio_slowdown;
  int daemon;
  int drop_privileges;
  bool do_gpio_init;
  const char *drop_priv_user;
  const char *drop_priv_group;
};
typedef struct RGBLedRuntimeOptions RGBLedRuntimeOptions;

/* Three bytes, laid out as the library's own colour. */
struct Color {
  uint8_t r;
  uint8_t g;
  uint8_t b;
};
typedef struct Color Color;

/* Creates a matrix from the options (may be NULL) and the --led-* flags of
 * argc/argv (both may be NULL), and removes the flags it used from argv.
 * NULL on failure; on bad flags the flag help goes to stderr. */
struct RGBLedMatrix *led_matrix_create_from_options(
    struct RGBLedMatrixOptions *options, int *argc, char ***argv);

/* As above, but leaves the caller's argument array as it was. */
struct RGBLedMatrix *led_matrix_create_from_options_const_argv(
    struct RGBLedMatrixOptions *options, int argc, char **argv);

/* Creates a matrix from both records (either may be NULL); no flags. */
struct RGBLedMatrix *led_matrix_create_from_options_and_rt_options(
    struct RGBLedMatrixOptions *opts, struct RGBLedRuntimeOptions *rt_opts);

/* Creates a matrix with the library defaults but for these three. */
struct RGBLedMatrix *led_matrix_create(int rows, int chained, int parallel);

/* Prints the help of the --led-* flags, without the daemon and
 * privilege-dropping ones. */
void led_matrix_print_flags(FILE *out);

/* Stops the refresh and frees the matrix with all its frames; NULL is
 * ignored. */
void led_matrix_delete(struct RGBLedMatrix *matrix);

/* The frame on display; waits for the next vertical sync. */
struct LedCanvas *led_matrix_get_canvas(struct RGBLedMatrix *matrix);

/* A new frame to draw on off-screen; freed with the matrix. */
struct LedCanvas *led_matrix_create_offscreen_canvas(
    struct RGBLedMatrix *matrix);

/* Shows `canvas` from the next vertical sync on and returns the frame that
 * was on display, free for the next picture. */
struct LedCanvas *led_matrix_swap_on_vsync(struct RGBLedMatrix *matrix,
                                           struct LedCanvas *canvas);

/* Keeps png_path a picture of what the panel shows, and a status file
 * beside it (.json), for a web page: rewritten at most every interval_ms
 * (100..3600000) and only when the frame on display changed, as the user
 * the program runs as. NULL stops it. 0 on success, -1 (with a message on
 * stderr) when it can't start. */
int led_matrix_publish_live_picture(struct RGBLedMatrix *matrix,
                                    const char *png_path, int interval_ms);

/* Percent; 0 is taken as 1 and above 100 as 100, as the frames use it, and
 * led_matrix_get_brightness reads back that value. */
void led_matrix_set_brightness(struct RGBLedMatrix *matrix, uint8_t brightness);
uint8_t led_matrix_get_brightness(struct RGBLedMatrix *matrix);

/* Does nothing for a NULL canvas; skips a NULL out-pointer. */
void led_canvas_get_size(const struct LedCanvas *canvas, int *width,
                         int *height);
void led_canvas_set_pixel(struct LedCanvas *canvas, int x, int y, uint8_t r,
                          uint8_t g, uint8_t b);
/* A row-major block of width x height colours at (x, y). */
void led_canvas_set_pixels(struct LedCanvas *canvas, int x, int y, int width,
                           int height, struct Color *colors);
void led_canvas_clear(struct LedCanvas *canvas);
void led_canvas_fill(struct LedCanvas *canvas, uint8_t r, uint8_t g, uint8_t b);

/* Loads a BDF font; never NULL: a file that cannot be read gives a font
 * without glyphs. Free with delete_font. */
struct LedFont *load_font(const char *bdf_font_file);
int baseline_font(struct LedFont *font);
int height_font(struct LedFont *font);
/* A new font with a one-pixel ring around every glyph; free with
 * delete_font. */
struct LedFont *create_outline_font(struct LedFont *font);
/* NULL is ignored. */
void delete_font(struct LedFont *font);

/* Draws an image of image_width x image_height pixels, 3 bytes each (RGB,
 * or BGR when is_bgr is not 0); buffer_size_bytes must be exactly that. */
void set_image(struct LedCanvas *c, int canvas_offset_x, int canvas_offset_y,
               const uint8_t *image_buffer, size_t buffer_size_bytes,
               int image_width, int image_height, char is_bgr);
/* As set_image, and tells whether it drew: 1, or 0 when the buffer was
 * refused (a size other than width x height x 3) or the image lies wholly
 * left of or above the canvas. */
int led_canvas_set_image(struct LedCanvas *c, int canvas_offset_x,
                         int canvas_offset_y, const uint8_t *image_buffer,
                         size_t buffer_size_bytes, int image_width,
                         int image_height, char is_bgr);

/* Draws UTF-8 text with its baseline at y; returns the advance in pixels. */
int draw_text(struct LedCanvas *c, struct LedFont *font, int x, int y,
              uint8_t r, uint8_t g, uint8_t b, const char *utf8_text,
              int kerning_offset);
/* Draws UTF-8 text downwards from y; returns the advance in pixels. */
int vertical_draw_text(struct LedCanvas *c, struct LedFont *font, int x, int y,
                       uint8_t r, uint8_t g, uint8_t b, const char *utf8_text,
                       int kerning_offset);
/* As the two above, with every glyph's box not covered by the glyph filled
 * with the background colour (bg_r, bg_g, bg_b). */
int draw_text_with_background(struct LedCanvas *c, struct LedFont *font,
                              int x, int y, uint8_t r, uint8_t g, uint8_t b,
                              uint8_t bg_r, uint8_t bg_g, uint8_t bg_b,
                              const char *utf8_text, int kerning_offset);
int vertical_draw_text_with_background(struct LedCanvas *c,
                                       struct LedFont *font, int x, int y,
                                       uint8_t r, uint8_t g, uint8_t b,
                                       uint8_t bg_r, uint8_t bg_g,
                                       uint8_t bg_b, const char *utf8_text,
                                       int kerning_offset);

void draw_circle(struct LedCanvas *c, int xx, int y, int radius, uint8_t r,
                 uint8_t g, uint8_t b);
void draw_line(struct LedCanvas *c, int x0, int y0, int x1, int y1, uint8_t r,
               uint8_t g, uint8_t b);

/* -- Checking a configuration before a matrix is made ------------------- */

/* The name of GPIO mapping number `index` (from 0) in the library's table;
 * NULL past the last. */
const char *led_matrix_hardware_mapping_name(int index);

/* Applies the --led-* flags among the argc arguments of argv (the program's
 * name first) to the records as the create functions do, without making a
 * matrix; argv stays as it was, and either record may be NULL. False when a
 * flag is wrong or --led-help is among them: the messages and the flags'
 * help then went to stderr. */
bool led_matrix_parse_flags(struct RGBLedMatrixOptions *options,
                            struct RGBLedRuntimeOptions *rt_options, int argc,
                            char **argv);

/* Whether the records (either may be NULL; zero fields keep the defaults)
 * hold nothing that making a matrix refuses, stops the process for (a GPIO
 * mapping not in the table, more parallel chains than the mapping has) or
 * only warns of and does without (a panel type or a pixel mapper that does
 * not exist or refuses its parameters). False after the library's message
 * on stderr. Touches no hardware. */
bool led_matrix_check_options(const struct RGBLedMatrixOptions *options,
                              const struct RGBLedRuntimeOptions *rt_options);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* RGBMATRIX_LED_MATRIX_C_H */
