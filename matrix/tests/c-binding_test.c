/* The C interface as a C program sees it: compiled by the C compiler, it
 * includes nothing of the library but led-matrix-c.h and links
 * c-binding-object.o in front of matrix-lib. Runs on the emulated board.
 *
 * Usage: c-binding_test FONT_6x9 [TEST]. Every test runs in a forked child
 * (one board per process; matrices made without a runtime record drop root
 * there). */
#define _POSIX_C_SOURCE 200809L

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include "led-matrix-c.h"

/* Set by main before it forks, so each test's child inherits it. */
static const char *font_path;
/* Counted per process: a child gets its own copy at the fork, and only its exit status carries the
   result back. The main process keeps its own tally in `failed`. */
static int failures;

/* Reports and goes on rather than ending the test, so a test that cannot continue without a matrix
   has to return or guard the next step itself. */
#define CHECK(cond)                                                            \
  do {                                                                         \
    if (!(cond)) {                                                             \
      fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
      ++failures;                                                              \
    }                                                                          \
  } while (0)

/* Each argument is evaluated exactly once, into a long: callers pass calls that draw, such as
   draw_text(), and these must not run again for the message. The conversion also lets int, bool
   and enum values share one format. */
#define CHECK_INT(actual, expected)                                           \
  do {                                                                        \
    const long a_ = (long)(actual), e_ = (long)(expected);                    \
    if (a_ != e_) {                                                           \
      fprintf(stderr, "%s:%d: %s is %ld, expected %ld\n", __FILE__, __LINE__, \
              #actual, a_, e_);                                               \
      ++failures;                                                             \
    }                                                                         \
  } while (0)

/* A NULL `actual` is a failed check and prints as "(null)"; `expected` must not be NULL, as it
   goes straight to strcmp. Use CHECK for fields that should be NULL. */
#define CHECK_STR(actual, expected)                                       \
  do {                                                                    \
    const char *a_ = (actual), *e_ = (expected);                          \
    if (a_ == NULL || strcmp(a_, e_) != 0) {                              \
      fprintf(stderr, "%s:%d: %s is \"%s\", expected \"%s\"\n", __FILE__, \
              __LINE__, #actual, a_ ? a_ : "(null)", e_);                 \
      ++failures;                                                         \
    }                                                                     \
  } while (0)

/* Whatever `fn` writes to stderr while it runs, as a string to free. */
static char *StderrOf(void (*fn)(void *), void *arg) {
  FILE *capture = tmpfile();
  /* Text buffered earlier must reach the real stderr now, or it would end up in the capture. */
  fflush(stderr);
  /* Keeps the real stderr open under another number, since the dup2 below closes descriptor 2
     before reusing it. */
  const int saved = dup(2);
  dup2(fileno(capture), 2);
  fn(arg);
  /* Has to come before stderr is put back: anything still in the buffer would otherwise miss the
     capture. */
  fflush(stderr);
  dup2(saved, 2);
  close(saved);
  /* Descriptor 2 was a duplicate of the capture's and shared its file offset, so the position here
     is the number of bytes written. */
  const long size = ftell(capture);
  /* The extra zeroed byte ends the string, also when nothing was written. */
  char *text = calloc(size + 1, 1);
  rewind(capture);
  /* A short read gives an empty string instead of a partial one. */
  if (fread(text, 1, size, capture) != (size_t)size) text[0] = '\0';
  fclose(capture);
  return text;
}

/* Needs a matrix that is not NULL; callers test that first. The sizes start at -1 so that a call
   which leaves them unset fails the checks. */
static void CheckCanvasSize(struct RGBLedMatrix *matrix, int width,
                            int height) {
  int w = -1, h = -1;
  led_canvas_get_size(led_matrix_get_canvas(matrix), &w, &h);
  CHECK_INT(w, width);
  CHECK_INT(h, height);
}

/* No record and no command line at all: the library has to supply a single 32 x 32 panel at full
   brightness by itself. */
static void AllDefaults(void) {
  struct RGBLedMatrix *matrix =
      led_matrix_create_from_options(NULL, NULL, NULL);
  CHECK(matrix != NULL);
  if (matrix == NULL) return;
  CheckCanvasSize(matrix, 32, 32);
  CHECK_INT(led_matrix_get_brightness(matrix), 100);
  led_matrix_delete(matrix);
}

/* Zero fields keep the defaults; the record then holds what was used. */
static void OptionsWrittenBack(void) {
  struct RGBLedMatrixOptions opts;
  memset(&opts, 0, sizeof(opts));
  opts.cols = 64;
  opts.chain_length = 2;
  opts.inverse_colors = true;
  opts.led_rgb_sequence = "RBG";
  struct RGBLedMatrix *matrix =
      led_matrix_create_from_options(&opts, NULL, NULL);
  CHECK(matrix != NULL);
  /* Left NULL by the memset, so the name was put there by the library; the same goes for the
     numbers below that were zero. */
  CHECK_STR(opts.hardware_mapping, "regular");
  CHECK_INT(opts.rows, 32);
  CHECK_INT(opts.cols, 64);
  CHECK_INT(opts.chain_length, 2);
  CHECK_INT(opts.parallel, 1);
  CHECK_INT(opts.pwm_bits, 11);
  CHECK_INT(opts.pwm_lsb_nanoseconds, 130);
  CHECK_INT(opts.brightness, 100);
  CHECK_INT(opts.disable_hardware_pulsing, false);
  CHECK_INT(opts.inverse_colors, true);
  CHECK_STR(opts.led_rgb_sequence, "RBG");
  /* These two strings have no default to report, so NULL stays NULL, unlike hardware_mapping
     above. */
  CHECK(opts.pixel_mapper_config == NULL);
  CHECK(opts.panel_type == NULL);
  /* Two chained panels of 64 columns make 128. */
  if (matrix != NULL) CheckCanvasSize(matrix, 128, 32);
  /* No guard needed: deleting NULL is allowed, as NullHandlesWhereAllowed checks. */
  led_matrix_delete(matrix);
}

/* The same write-back for the runtime record: zero fields come back with the defaults used, while
   the -1 that was set stays -1. */
static void RuntimeOptionsWrittenBack(void) {
  struct RGBLedMatrixOptions opts;
  memset(&opts, 0, sizeof(opts));
  opts.rows = 64;
  opts.cols = 128;
  struct RGBLedRuntimeOptions rt;
  memset(&rt, 0, sizeof(rt));
  rt.drop_privileges = -1; /* This child keeps root. */
  rt.do_gpio_init = false; /* false cannot clear a default that is true. */
  struct RGBLedMatrix *matrix =
      led_matrix_create_from_options_and_rt_options(&opts, &rt);
  CHECK(matrix != NULL);
  /* The default board of the emulator is a Pi 3: not a Pi 4, so slowdown 1. */
  CHECK_INT(rt.gpio_slowdown, 1);
  CHECK_INT(rt.daemon, 0);
  CHECK_INT(rt.drop_privileges, -1);
  CHECK_INT(rt.do_gpio_init, true);
  /* The names are filled in even though this record turns the dropping of privileges off. */
  CHECK_STR(rt.drop_priv_user, "daemon");
  CHECK_STR(rt.drop_priv_group, "daemon");
  if (matrix != NULL) CheckCanvasSize(matrix, 128, 64);
  led_matrix_delete(matrix);
}

/* The matrix options other than their defaults that the two tests below
 * set, as the record holds them afterwards. */
static void CheckOtherOptions(const struct RGBLedMatrixOptions *opts) {
  /* These values repeat those set in EveryFieldTakenAndWrittenBack and the flags in
     EveryFlagWrittenBack; a change to one needs the same change in the other two. */
  CHECK_STR(opts->hardware_mapping, "classic");
  CHECK_INT(opts->rows, 16);
  CHECK_INT(opts->cols, 64);
  CHECK_INT(opts->chain_length, 2);
  CHECK_INT(opts->parallel, 2);
  CHECK_INT(opts->pwm_bits, 7);
  CHECK_INT(opts->pwm_lsb_nanoseconds, 200);
  CHECK_INT(opts->pwm_dither_bits, 1);
  CHECK_INT(opts->brightness, 60);
  CHECK_INT(opts->scan_mode, 1);
  CHECK_INT(opts->row_address_type, 2);
  CHECK_INT(opts->multiplexing, 1);
  CHECK_INT(opts->disable_hardware_pulsing, true);
  CHECK_INT(opts->show_refresh_rate, true);
  CHECK_INT(opts->inverse_colors, true);
  CHECK_STR(opts->led_rgb_sequence, "BGR");
  CHECK_STR(opts->pixel_mapper_config, "Rotate:90");
  CHECK_STR(opts->panel_type, "FM6126A");
  CHECK_INT(opts->limit_refresh_rate_hz, 50);
}

/* 2 x 64 wide, 2 x 16 high, turned a quarter: 32 x 128. With daemon
 * negative no refresh runs yet, so no frame is shown: a new one tells. */
static void CheckOtherMatrix(struct RGBLedMatrix *matrix) {
  /* The caller has already reported the missing matrix. */
  if (matrix == NULL) return;
  int w = -1, h = -1;
  led_canvas_get_size(led_matrix_create_offscreen_canvas(matrix), &w, &h);
  CHECK_INT(w, 32);
  CHECK_INT(h, 128);
  CHECK_INT(led_matrix_get_brightness(matrix), 60);
}

/* Every field of both records set to a value other than its default, each
 * one the library accepts together with the others: each is taken (not left
 * at the default) and written back as given. */
static void EveryFieldTakenAndWrittenBack(void) {
  struct RGBLedMatrixOptions opts;
  memset(&opts, 0, sizeof(opts));
  opts.hardware_mapping = "classic"; /* Three chains. */
  opts.rows = 16;
  opts.cols = 64;
  opts.chain_length = 2;
  opts.parallel = 2;
  opts.pwm_bits = 7;
  opts.pwm_lsb_nanoseconds = 200;
  opts.pwm_dither_bits = 1;
  opts.brightness = 60;
  opts.scan_mode = 1;
  opts.row_address_type = 2;
  opts.multiplexing = 1;
  opts.disable_hardware_pulsing = true;
  opts.show_refresh_rate = true;
  opts.inverse_colors = true;
  opts.led_rgb_sequence = "BGR";
  opts.pixel_mapper_config = "Rotate:90";
  opts.panel_type = "FM6126A";
  opts.limit_refresh_rate_hz = 50;
  struct RGBLedRuntimeOptions rt;
  memset(&rt, 0, sizeof(rt));
  rt.gpio_slowdown = 3;
  /* Negative, so CheckOtherMatrix measures a newly made frame; EveryFlagWrittenBack leaves the
     daemon setting alone and can measure the shown one. */
  rt.daemon = -1;
  rt.drop_privileges = -1; /* This child keeps root. */
  /* With dropping turned off these names are not acted on here; the test is that they come back
     instead of "daemon". */
  rt.drop_priv_user = "nobody";
  rt.drop_priv_group = "nogroup";
  struct RGBLedMatrix *matrix =
      led_matrix_create_from_options_and_rt_options(&opts, &rt);
  CHECK(matrix != NULL);
  CheckOtherOptions(&opts);
  CHECK_INT(rt.gpio_slowdown, 3);
  CHECK_INT(rt.daemon, -1);
  CHECK_INT(rt.drop_privileges, -1);
  /* Not set above: false cannot be told from an unset field, so the default true comes back. */
  CHECK_INT(rt.do_gpio_init, true);
  CHECK_STR(rt.drop_priv_user, "nobody");
  CHECK_STR(rt.drop_priv_group, "nogroup");
  CheckOtherMatrix(matrix);
  led_matrix_delete(matrix);
}

/* The same values given as flags to a zeroed record: the record holds each
 * afterwards. */
static void EveryFlagWrittenBack(void) {
  char *args[] = {"prog",
                  "--led-gpio-mapping=classic",
                  "--led-rows=16",
                  "--led-cols=64",
                  "--led-chain=2",
                  "--led-parallel=2",
                  "--led-pwm-bits=7",
                  "--led-pwm-lsb-nanoseconds=200",
                  "--led-pwm-dither-bits=1",
                  "--led-brightness=60",
                  "--led-scan-mode=1",
                  "--led-row-addr-type=2",
                  "--led-multiplexing=1",
                  "--led-no-hardware-pulse",
                  "--led-show-refresh",
                  "--led-inverse",
                  "--led-rgb-sequence=BGR",
                  "--led-pixel-mapper=Rotate:90",
                  "--led-panel-type=FM6126A",
                  "--led-limit-refresh=50",
                  "--led-no-drop-privs",
                  NULL};
  /* Leaves out the closing NULL: 22 entries give an argc of 21, the program name and 20 flags. */
  int argc = (int)(sizeof(args) / sizeof(args[0])) - 1;
  /* The call takes the address of a char ** to be able to change it, which an array cannot offer. */
  char **argv = args;
  struct RGBLedMatrixOptions opts;
  memset(&opts, 0, sizeof(opts));
  struct RGBLedMatrix *matrix =
      led_matrix_create_from_options(&opts, &argc, &argv);
  CHECK(matrix != NULL);
  /* All 20 flags were used up, leaving only "prog". */
  CHECK_INT(argc, 1);
  CheckOtherOptions(&opts);
  if (matrix != NULL) CheckCanvasSize(matrix, 32, 128);  /* Refresh runs. */
  led_matrix_delete(matrix);
}

/* A record the library refuses is still written back. */
static void RefusedOptionsWrittenBack(void) {
  struct RGBLedRuntimeOptions rt;
  memset(&rt, 0, sizeof(rt));
  /* The only field set in either record; the rest is left to the defaults. */
  rt.gpio_slowdown = 6;
  struct RGBLedMatrixOptions opts;
  memset(&opts, 0, sizeof(opts));
  CHECK(led_matrix_create_from_options_and_rt_options(&opts, &rt) == NULL);
  /* The refused value comes back as given, not replaced by a default, while the zero fields below
     are filled in: drop_privileges turns from 0 to 1 and rows from 0 to 32. */
  CHECK_INT(rt.gpio_slowdown, 6);
  CHECK_INT(rt.drop_privileges, 1);
  CHECK_INT(opts.rows, 32);
}

/* The arguments are rows, chain length and parallel chains. Columns cannot be given, so the
   default of 32 applies: 2 x 32 = 64 wide, 16 high. */
static void CreateByGeometry(void) {
  struct RGBLedMatrix *matrix = led_matrix_create(16, 2, 1);
  CHECK(matrix != NULL);
  if (matrix != NULL) CheckCanvasSize(matrix, 64, 16);
  led_matrix_delete(matrix);
}

/* The flags the parser used leave argv; the rest keep their order. */
static void FlagsRemovedFromArgv(void) {
  /* The cases are a flag with "=", a flag with its value as a separate argument, and a flag after
     "--", which ends the flags: there all four arguments stay and the rows keep their default.
     `left` may stop early with NULL; only the entries before it are compared. */
  static const struct {
    int argc;
    const char *argv[5];
    int left_argc;
    const char *left[3];
  } cases[] = {
      {3, {"prog", "--led-rows=16", "keep"}, 2, {"prog", "keep"}},
      {4, {"prog", "first", "--led-rows", "16"}, 2, {"prog", "first"}},
      {4, {"prog", "--", "--led-rows=16", "x"}, 4, {"prog", "--", NULL}},
  };
  for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
    /* A further process for each case, since each one makes a matrix and a process has one board. */
    const pid_t pid = fork();
    if (pid == 0) {
      /* Copied because the parser rearranges the pointers and the table is const. With at most
         four arguments in six zeroed slots, a NULL always follows the last. */
      char *args[6] = {NULL};
      for (int a = 0; a < cases[i].argc; ++a)
        args[a] = (char *)cases[i].argv[a];
      int argc = cases[i].argc;
      char **argv = args;
      struct RGBLedMatrixOptions opts;
      memset(&opts, 0, sizeof(opts));
      struct RGBLedMatrix *matrix =
          led_matrix_create_from_options(&opts, &argc, &argv);
      CHECK(matrix != NULL);
      CHECK_INT(argc, cases[i].left_argc);
      for (int a = 0; a < 3 && cases[i].left[a] != NULL; ++a) {
        CHECK_STR(argv[a], cases[i].left[a]);
      }
      /* Two arguments left means the flag was used and gives 16 rows; four left means it was not,
         so the default 32 stands. */
      CHECK_INT(opts.rows, cases[i].left_argc == 2 ? 16 : 32);
      led_matrix_delete(matrix);
      /* Ends the child here, so that it does not carry on with the remaining cases. */
      exit(failures ? 1 : 0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    /* A child killed by a signal counts as failed too. */
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      fprintf(stderr, "  in case %zu\n", i);
      ++failures;
    }
  }
}

static void ConstArgvLeftAlone(void) {
  /* Holds both forms, a separate value and one after "=", as the parser must handle each without
     moving anything. */
  char *args[] = {"prog", "--led-rows", "16", "--led-cols=64", "keep", NULL};
  char *copy[6];
  memcpy(copy, args, sizeof(args));
  struct RGBLedMatrixOptions opts;
  memset(&opts, 0, sizeof(opts));
  struct RGBLedMatrix *matrix =
      led_matrix_create_from_options_const_argv(&opts, 5, args);
  CHECK(matrix != NULL);
  /* Compares the pointers, not the text, including the closing NULL: a removed or reordered
     argument would show. */
  CHECK(memcmp(copy, args, sizeof(args)) == 0);
  CHECK_INT(opts.rows, 16);
  CHECK_INT(opts.cols, 64);
  if (matrix != NULL) CheckCanvasSize(matrix, 64, 16);
  led_matrix_delete(matrix);
}

/* Carries the input and the result of one call through the single void * that StderrOf passes on. */
struct BadFlags {
  char *argv[4];
  int argc;
  struct RGBLedMatrixOptions opts;
  struct RGBLedMatrix *matrix;
};

/* Adapts the call to StderrOf. The parser works directly on the arrays in `bad`, so the caller can
   compare them afterwards with a copy taken before. */
static void CreateWithBadFlags(void *arg) {
  struct BadFlags *bad = arg;
  char **argv = bad->argv;
  bad->matrix = led_matrix_create_from_options(&bad->opts, &bad->argc, &argv);
}

/* Bad flags: the help on stderr with the caller's values as defaults, no
 * matrix, and the record and argv as they were. */
static void BadFlagsPrintHelp(void) {
  /* One or two flags per case, NULL for no second one. The last case has a valid flag before one
     that lacks its value: the valid one must not reach the record either. */
  static const char *const flags[][2] = {
      {"--led-help", NULL},
      {"--led-rows=16x", NULL},
      {"--led-rows=", NULL},
      {"--led-chain=2", "--led-rows"},
  };
  for (size_t i = 0; i < sizeof(flags) / sizeof(flags[0]); ++i) {
    struct BadFlags bad;
    memset(&bad, 0, sizeof(bad));
    bad.argv[0] = "prog";
    bad.argv[1] = (char *)flags[i][0];
    bad.argv[2] = (char *)flags[i][1];
    /* The program name and one or two flags; the zeroed slot after them serves as the closing
       NULL. */
    bad.argc = flags[i][1] ? 3 : 2;
    /* Differs from the library's default of 32, so a help text that says 48 must have taken it
       from this record. */
    bad.opts.rows = 48;
    struct BadFlags before = bad;
    char *help = StderrOf(CreateWithBadFlags, &bad);
    CHECK(bad.matrix == NULL);
    CHECK(strstr(help,
                 "\t--led-rows=<rows>         : Panel rows. Typically "
                 "8, 16, 32 or 64. (Default: 48).\n") != NULL);
    /* In the last case, for example, chain_length must still be 0 despite --led-chain=2. */
    CHECK(memcmp(&bad.opts, &before.opts, sizeof(bad.opts)) == 0);
    CHECK_INT(bad.argc, before.argc);
    CHECK(memcmp(bad.argv, before.argv, sizeof(bad.argv)) == 0);
    if (failures) fprintf(stderr, "  with %s, stderr:\n%s", flags[i][0], help);
    free(help);
  }
}

static void PrintFlagsLeavesOutDaemonAndPrivileges(void) {
  FILE *out = tmpfile();
  led_matrix_print_flags(out);
  /* The position after printing is the length of the text; the buffer gets one zero byte more so
     that strstr finds an end. */
  const long size = ftell(out);
  char *text = calloc(size + 1, 1);
  rewind(out);
  CHECK(fread(text, 1, size, out) == (size_t)size);
  fclose(out);
  CHECK(strstr(text,
               "\t--led-gpio-mapping=<name> : Name of GPIO mapping "
               "used. Default \"regular\"\n") != NULL);
  /* The slowdown is a runtime option like the two left out below, yet it is listed. */
  CHECK(strstr(text, "--led-slowdown-gpio") != NULL);
  CHECK(strstr(text, "daemon") == NULL);
  CHECK(strstr(text, "drop-priv") == NULL);
  free(text);
}

/* Drawing goes into the off-screen frame; swapping shows it and hands the
 * frame shown before back. */
static void DrawAndSwapFrames(void) {
  struct LedFont *font = load_font(font_path); /* Before root is dropped. */
  struct RGBLedMatrixOptions opts;
  memset(&opts, 0, sizeof(opts));
  opts.rows = 64;
  opts.cols = 128;
  struct RGBLedMatrix *matrix =
      led_matrix_create_from_options(&opts, NULL, NULL);
  CHECK(matrix != NULL);
  if (matrix == NULL) return;
  struct LedCanvas *shown = led_matrix_get_canvas(matrix);
  struct LedCanvas *offscreen = led_matrix_create_offscreen_canvas(matrix);
  CHECK(shown != NULL);
  CHECK(offscreen != NULL && offscreen != shown);

  /* These numbers, and the text widths below, hold for the 6x9 font that main expects as its first
     argument. */
  CHECK_INT(height_font(font), 9);
  CHECK_INT(baseline_font(font), 7);
  led_canvas_fill(offscreen, 0, 0, 40);
  /* Two characters, each 6 wide plus 1 of extra spacing: 2 x (6 + 1) = 14. */
  CHECK_INT(draw_text(offscreen, font, 1, 8, 255, 255, 0, "AB", 1), 14);
  /* The text is UTF-8: \xc2\xb5 is one character in two bytes. Three characters of height 9
     without extra spacing give 27; counting bytes would give 36. */
  CHECK_INT(
      vertical_draw_text(offscreen, font, 120, 8, 0, 255, 0, "x\xc2\xb5z", 0),
      27);
  /* A separate font object, so it needs a delete_font of its own. */
  struct LedFont *outline = create_outline_font(font);
  CHECK(outline != NULL && outline != font);
  CHECK(draw_text(offscreen, outline, 0, 20, 255, 0, 0, "AB", 0) > 0);
  draw_line(offscreen, 0, 63, 127, 0, 255, 255, 255);
  draw_circle(offscreen, 64, 32, 20, 0, 0, 255);
  static const uint8_t image[2 * 2 * 3] = {255, 0, 0,   0,   255, 0,
                                           0,   0, 255, 255, 255, 255};
  /* Both values of the last argument are run; the 2 x 2 images start at rows 40 and 44 and so do
     not overlap. */
  set_image(offscreen, 100, 40, image, sizeof(image), 2, 2, 0);
  set_image(offscreen, 100, 44, image, sizeof(image), 2, 2, 1);
  struct Color colors[3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
  /* 3 wide and 1 high, which must match the three entries of `colors`. */
  led_canvas_set_pixels(offscreen, 10, 50, 3, 1, colors);
  /* The last pixel of the 128 x 64 canvas. */
  led_canvas_set_pixel(offscreen, 127, 63, 255, 0, 255);

  CHECK(led_matrix_swap_on_vsync(matrix, offscreen) == shown);
  CHECK(led_matrix_get_canvas(matrix) == offscreen);
  /* Swapping back returns the drawn frame, so the clear below works on a frame that is no longer
     shown. */
  CHECK(led_matrix_swap_on_vsync(matrix, shown) == offscreen);
  led_canvas_clear(offscreen);

  led_matrix_set_brightness(matrix, 40);
  CHECK_INT(led_matrix_get_brightness(matrix), 40);
  delete_font(outline);
  delete_font(font);
  led_matrix_delete(matrix);
}

/* A failed load still returns a handle, which has to be deleted; the height of -1 is what tells a
   caller that nothing was loaded. */
static void UnreadableFontIsEmpty(void) {
  struct LedFont *font = load_font("/nonexistent/font.bdf");
  CHECK(font != NULL);
  CHECK_INT(height_font(font), -1);
  CHECK_INT(baseline_font(font), 0);
  delete_font(font);
}

/* Deleting NULL does nothing, asking a NULL canvas for its size leaves the outputs as they were,
   and either output may itself be NULL. */
static void NullHandlesWhereAllowed(void) {
  led_matrix_delete(NULL);
  delete_font(NULL);
  int w = -1, h = -1;
  led_canvas_get_size(NULL, &w, &h);
  CHECK_INT(w, -1);
  CHECK_INT(h, -1);

  struct RGBLedMatrix *matrix = led_matrix_create(32, 1, 1);
  CHECK(matrix != NULL);
  if (matrix == NULL) return;
  led_canvas_get_size(led_matrix_create_offscreen_canvas(matrix), &w, NULL);
  CHECK_INT(w, 32);
  /* Still the -1 from the start: the call above was given no place for the height. */
  CHECK_INT(h, -1);
  led_matrix_delete(matrix);
}

/* A test runs only if it is listed here, in this order; the name is what the TEST argument is
   compared with. */
static const struct {
  const char *name;
  void (*run)(void);
} tests[] = {
    {"AllDefaults", AllDefaults},
    {"OptionsWrittenBack", OptionsWrittenBack},
    {"RuntimeOptionsWrittenBack", RuntimeOptionsWrittenBack},
    {"EveryFieldTakenAndWrittenBack", EveryFieldTakenAndWrittenBack},
    {"EveryFlagWrittenBack", EveryFlagWrittenBack},
    {"RefusedOptionsWrittenBack", RefusedOptionsWrittenBack},
    {"CreateByGeometry", CreateByGeometry},
    {"FlagsRemovedFromArgv", FlagsRemovedFromArgv},
    {"ConstArgvLeftAlone", ConstArgvLeftAlone},
    {"BadFlagsPrintHelp", BadFlagsPrintHelp},
    {"PrintFlagsLeavesOutDaemonAndPrivileges",
     PrintFlagsLeavesOutDaemonAndPrivileges},
    {"DrawAndSwapFrames", DrawAndSwapFrames},
    {"UnreadableFontIsEmpty", UnreadableFontIsEmpty},
    {"NullHandlesWhereAllowed", NullHandlesWhereAllowed},
};

/* Runs the chosen tests one after another, each in a child, and turns their exit statuses into its
   own: 0 when all passed, 1 when one failed, 2 for a missing font argument or an unknown test
   name. */
int main(int argc, char **argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: %s FONT_6x9 [TEST]\n", argv[0]);
    return 2;
  }
  font_path = argv[1];
  int failed = 0, ran = 0;
  for (size_t i = 0; i < sizeof(tests) / sizeof(tests[0]); ++i) {
    if (argc > 2 && strcmp(argv[2], tests[i].name) != 0) continue;
    ++ran;
    /* Output still buffered at the fork would be copied into the child and printed twice. */
    fflush(NULL);
    const pid_t pid = fork();
    if (pid == 0) {
      tests[i].run();
      fflush(NULL);
      exit(failures ? 1 : 0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    /* A crash fails the test even when no check did, and does not stop the tests after it. */
    const int ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    printf("%s %s\n", ok ? "[ OK ]" : "[FAIL]", tests[i].name);
    if (!ok) ++failed;
  }
  /* Only possible when a name was given, as without one every entry of the table runs; argv[2]
     therefore exists here. */
  if (ran == 0) {
    fprintf(stderr, "no test named %s\n", argv[2]);
    return 2;
  }
  return failed ? 1 : 0;
}
