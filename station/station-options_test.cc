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
  EXPECT_EQ(defaults.multiplexing, o.multiplexing);
  EXPECT_EQ(defaults.scan_mode, o.scan_mode);
  EXPECT_EQ(defaults.pwm_lsb_nanoseconds, o.pwm_lsb_nanoseconds);
  EXPECT_EQ(defaults.inverse_colors, o.inverse_colors);
  std::string error;
  EXPECT_TRUE(o.Validate(&error)) << error;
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
