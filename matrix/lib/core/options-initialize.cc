// Defaults of the option records and the validation of matrix options.
#include <stdio.h>
#include <string.h>

#include <string>

#include "framebuffer-internal.h"
#include "gpio.h"
#include "live-picture.h"
#include "led-matrix.h"
#include "multiplex-mappers-internal.h"

namespace rgb_matrix {

// The strings point to literals and are not owned by the record. A NULL live_picture means none is
// kept, and Validate then ignores the interval.
RGBMatrix::Options::Options()
    : hardware_mapping("regular"),
      rows(32),
      cols(32),
      chain_length(1),
      parallel(1),
      pwm_bits(internal::kBitPlanes),
      pwm_lsb_nanoseconds(130),
      pwm_dither_bits(0),
      brightness(100),
      scan_mode(0),
      row_address_type(0),
      multiplexing(0),
      disable_hardware_pulsing(false),
      show_refresh_rate(false),
      inverse_colors(false),
      led_rgb_sequence("RGB"),
      pixel_mapper_config(NULL),
      panel_type(NULL),
      limit_refresh_rate_hz(0),
      live_picture(NULL),
      live_picture_interval_ms(1000) {}

// Both daemon and drop_privileges start at 0 or above, which lets the flag parser accept their
// switches; a program sets them negative before parsing to forbid them.
RuntimeOptions::RuntimeOptions()
    // Faster boards need one more repetition of each write to keep the
    // panel's edges clean.
    : gpio_slowdown(GPIO::DefaultSlowdown()),
      daemon(0),
      drop_privileges(1),
      do_gpio_init(true),
      drop_priv_user("daemon"),
      drop_priv_group("daemon") {}

namespace {
// Compared unsigned, so negative values are out of range too.
bool InRange(int value, unsigned low, unsigned high) {
  // As unsigned, -1 becomes the largest value and fails the upper test, even where low is 0.
  return static_cast<unsigned>(value) >= low &&
         static_cast<unsigned>(value) <= high;
}

// `upper` must be a capital: 'R' - 'A' + 'a' gives 'r', so either case is found.
bool HasLetter(const char *s, char upper) {
  return strchr(s, upper) != NULL || strchr(s, upper - 'A' + 'a') != NULL;
}
}  // namespace

// Runs every check instead of stopping at the first failure, so the text lists all problems at
// once. Messages are appended to *err_in without clearing what it held.
bool RGBMatrix::Options::Validate(std::string *err_in) const {
  std::string local_err;
  std::string *err = err_in ? err_in : &local_err;
  bool success = true;

  // 33 fails for being odd, while 10 passes.
  if (rows < 8 || rows > 64 || rows % 2 != 0) {
    err->append(
        "Invalid number or rows per panel (--led-rows). Should be in range of "
        "[8..64] and divisible by 2.\n");
    success = false;
  }

  // There is a lower limit only.
  if (cols < 16) {
    err->append(
        "Invlid number of columns for panel (--led-cols). Typically that is "
        "something like 32 or 64\n");
    success = false;
  }

  if (chain_length < 1) {
    err->append("Chain-length outside usable range.\n");
    success = false;
  }

  const internal::MuxMapperList &muxers =
      internal::GetRegisteredMultiplexMappers();
  // The negative test comes first because the cast would make such a number huge. Equality with
  // the size is allowed: 0 stands for normal, so N mappers give the values 0 to N.
  if (multiplexing < 0 || static_cast<size_t>(multiplexing) > muxers.size()) {
    err->append("Multiplexing can only be one of 0=normal; ")
        .append(CreateAvailableMultiplexString(muxers));
    success = false;
  }

  if (!InRange(row_address_type, 0, 4)) {
    err->append(
        "Row address type values can be 0 (default), 1 (AB addressing), 2 "
        "(direct row select), 3 (ABC address), 4 (ABC Shift + DE direct).\n");
    success = false;
  }

  if (!InRange(parallel, 1, 3)) {
    err->append("Parallel outside usable range (1..3 allowed).\n");
    success = false;
  }

  if (!InRange(brightness, 1, 100)) {
    err->append("Brightness outside usable range (Percent 1..100 allowed).\n");
    success = false;
  }

  if (!InRange(pwm_bits, 1, internal::kBitPlanes)) {
    // Formatted in a buffer first, since append takes no format and the limit comes from a
    // constant.
    char buffer[256];
    snprintf(buffer, sizeof(buffer), "Invalid range of pwm-bits (1..%d allowed).\n",
             internal::kBitPlanes);
    err->append(buffer);
    success = false;
  }

  if (!InRange(scan_mode, 0, 1)) {
    err->append("Invalid scan mode (0 or 1 allowed).\n");
    success = false;
  }

  if (!InRange(pwm_lsb_nanoseconds, 50, 3000)) {
    err->append("Invalid range of pwm-lsb-nanoseconds (50..3000 allowed).\n");
    success = false;
  }

  if (!InRange(pwm_dither_bits, 0, 2)) {
    err->append("Inavlid range of pwm-dither-bits (0..2 allowed).\n");
    success = false;
  }

  // NULL is tested before strlen reads the string. Three characters that include all three letters
  // must hold each exactly once, so "rBg" passes and "RRG" fails.
  if (led_rgb_sequence == NULL || strlen(led_rgb_sequence) != 3) {
    err->append("led-sequence needs to be three characters long.\n");
    success = false;
  } else if (!HasLetter(led_rgb_sequence, 'R') ||
             !HasLetter(led_rgb_sequence, 'G') ||
             !HasLetter(led_rgb_sequence, 'B')) {
    err->append("led-sequence needs to contain all of letters 'R', 'G' and 'B'\n");
    success = false;
  }

  // An empty path counts as off, like NULL, so an interval of 50 is an error only when a picture
  // is asked for.
  if (live_picture != NULL && live_picture[0] != '\0' &&
      !InRange(live_picture_interval_ms, internal::LivePicture::kMinIntervalMs,
               internal::LivePicture::kMaxIntervalMs)) {
    err->append("Invalid live picture interval (--led-live-picture-interval). "
                "Should be in range of [100..3600000] milliseconds.\n");
    success = false;
  }

  // Printed only when the caller gave no string; otherwise showing the text is left to the caller.
  if (!success && err_in == NULL) {
    fprintf(stderr, "%s", local_err.c_str());
  }
  return success;
}

}  // namespace rgb_matrix
