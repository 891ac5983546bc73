/*
 * Checks the option records without creating a matrix, so no panel is needed. Fields the station
 * sets are compared with literal values, fields it leaves alone with a default-constructed record.
 * The live picture test walks a table, putting both environment variables in place before it
 * builds the options, because they are read anew on every call.
 */
#include "station-options.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The station's panel: 128 x 64 FM6126A on the brizel_pinout adapter, ABC
// shift-register rows, full brightness, one PWM bit, hardware pulsing.
TEST(StationOptions, MatrixOptionsOfTheStation) {
  const rgb_matrix::RGBMatrix::Options o = station::StationMatrixOptions();
  EXPECT_STREQ("brizel_pinout", o.hardware_mapping);
  EXPECT_EQ(64, o.rows);
  EXPECT_EQ(128, o.cols);
  EXPECT_EQ(1, o.chain_length);
  EXPECT_EQ(1, o.parallel);
  EXPECT_EQ(3, o.row_address_type);
  EXPECT_FALSE(o.show_refresh_rate);
  EXPECT_EQ(100, o.brightness);
  EXPECT_EQ(1, o.pwm_bits);
  EXPECT_STREQ("FM6126A", o.panel_type);
  EXPECT_FALSE(o.disable_hardware_pulsing);
  // What the station does not name keeps the record's default.
  const rgb_matrix::RGBMatrix::Options defaults;
  // Comparing with a fresh record instead of literals keeps this test valid when the library
  // changes a default.
  EXPECT_EQ(defaults.multiplexing, o.multiplexing);
  EXPECT_EQ(defaults.scan_mode, o.scan_mode);
  EXPECT_EQ(defaults.pwm_lsb_nanoseconds, o.pwm_lsb_nanoseconds);
  EXPECT_EQ(defaults.inverse_colors, o.inverse_colors);
  std::string error;
  EXPECT_TRUE(o.Validate(&error)) << error;
}

// The live picture is asked for in the environment (the settings file of
// the units); off when unset or empty.
TEST(StationOptions, LivePictureFromTheEnvironment) {
  // A null path or interval means the variable is unset, while "" means set but empty. A null
  // expected_path means the live picture stays off.
  struct Case {
    const char *path;
    const char *interval;
    const char *expected_path;
    int expected_interval;
  } cases[] = {
      {nullptr, nullptr, nullptr, 1000},
      {"", "500", nullptr, 1000},
      {"/var/www/brizel_station/panel.png", nullptr,
       "/var/www/brizel_station/panel.png", 1000},
      {"/srv/panel.png", "2500", "/srv/panel.png", 2500},
      {"/srv/panel.png", "99", "/srv/panel.png", 1000},
      {"/srv/panel.png", "12abc", "/srv/panel.png", 1000},
  };
  for (const Case &c : cases) {
    // The final 1 makes setenv overwrite; with 0, the 2500 of one row would survive into the "99"
    // row after it.
    if (c.path) setenv("BRIZEL_LIVE_PICTURE", c.path, 1);
    else unsetenv("BRIZEL_LIVE_PICTURE");
    if (c.interval) setenv("BRIZEL_LIVE_PICTURE_INTERVAL_MS", c.interval, 1);
    else unsetenv("BRIZEL_LIVE_PICTURE_INTERVAL_MS");
    const rgb_matrix::RGBMatrix::Options o = station::StationMatrixOptions();
    if (c.expected_path) {
      EXPECT_STREQ(c.expected_path, o.live_picture);
    } else {
      EXPECT_EQ(nullptr, o.live_picture) << o.live_picture;
    }
    // "500" has no effect beside an empty path, as the interval is read only once a path is given.
    // "99" is just below the minimum of 100, and "12abc" leaves text after the number, so both
    // keep 1000.
    EXPECT_EQ(c.expected_interval, o.live_picture_interval_ms)
        << (c.interval ? c.interval : "unset");
    std::string error;
    EXPECT_TRUE(o.Validate(&error)) << error;
  }
  // The environment belongs to the whole process, so the last row's values would otherwise reach
  // later tests.
  unsetenv("BRIZEL_LIVE_PICTURE");
  unsetenv("BRIZEL_LIVE_PICTURE_INTERVAL_MS");
}

TEST(StationOptions, RuntimeOptionsKeepRootInTheForeground) {
  const rgb_matrix::RuntimeOptions r = station::StationRuntimeOptions();
  EXPECT_EQ(4, r.gpio_slowdown);
  EXPECT_EQ(0, r.daemon);
  EXPECT_EQ(0, r.drop_privileges);
  const rgb_matrix::RuntimeOptions defaults;
  EXPECT_EQ(defaults.do_gpio_init, r.do_gpio_init);
}

}  // namespace
