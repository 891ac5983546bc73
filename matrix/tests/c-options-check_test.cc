// The C interface's checks of a configuration before a matrix is made: the
// flags applied without a matrix, and every choice that creating would
// refuse, abort on or only warn of, each with the library's own message.
// Linked with c-binding-object.o; on the emulated board, which the
// runtime options' defaults ask for the board's model.
#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "led-matrix-c.h"
#include "testing/test-board.h"

namespace {

using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;

class OnEmulatedBoard : public ::testing::Test {
 protected:
  void SetUp() override {
    static rgb_matrix::testing::TestBoard board;
    ASSERT_TRUE(board.ok());
  }
};

TEST(CHardwareMappingNames, ListTheTableInOrderThenNull) {
  std::vector<std::string> names;
  for (int i = 0; led_matrix_hardware_mapping_name(i) != NULL; ++i) {
    names.push_back(led_matrix_hardware_mapping_name(i));
  }
  const std::vector<std::string> expected = {
      "regular",     "brizel_pinout", "adafruit-hat2", "adafruit-hat-pwm",
      "regular-pi1", "classic",       "classic-pi1"};
  EXPECT_EQ(names, expected);
  EXPECT_EQ(led_matrix_hardware_mapping_name(-1), nullptr);
}

TEST_F(OnEmulatedBoard, ParseFlagsAppliesFlagsWithoutTouchingArgv) {
  RGBLedMatrixOptions options = {};
  options.rows = 64;
  RGBLedRuntimeOptions runtime = {};
  char program[] = "prog", rows[] = "--led-rows=16", mapping[] = "--led-gpio-mapping",
       name[] = "classic", slow[] = "--led-slowdown-gpio=3", keep[] = "keep";
  char *argv[] = {program, rows, mapping, name, slow, keep, NULL};
  char *before[7];
  memcpy(before, argv, sizeof(argv));
  ASSERT_TRUE(led_matrix_parse_flags(&options, &runtime, 6, argv));
  EXPECT_EQ(options.rows, 16);
  EXPECT_STREQ(options.hardware_mapping, "classic");
  EXPECT_EQ(options.cols, 32);  // The default, written back.
  EXPECT_EQ(runtime.gpio_slowdown, 3);
  EXPECT_EQ(memcmp(before, argv, sizeof(argv)), 0);
}

TEST_F(OnEmulatedBoard, ParseFlagsAWrongFlagFailsWithItsMessageAndTheHelp) {
  RGBLedMatrixOptions options = {};
  char program[] = "prog", rows[] = "--led-rows=abc";
  char *argv[] = {program, rows, NULL};
  CaptureStderr();
  EXPECT_FALSE(led_matrix_parse_flags(&options, NULL, 2, argv));
  const std::string said = GetCapturedStderr();
  EXPECT_NE(said.find("Couldn't parse parameter --led-rows=abc (Expected "
                      "decimal number but 'abc' looks funny)"),
            std::string::npos)
      << said;
  EXPECT_NE(said.find("--led-rows=<rows>"), std::string::npos) << said;
  EXPECT_EQ(options.rows, 0);  // Left as it was.
}

struct CheckCase {
  const char *name;
  RGBLedMatrixOptions options;
  int gpio_slowdown;
  const char *message;  // NULL: the options are usable, nothing is said.
};

void PrintTo(const CheckCase &c, std::ostream *os) { *os << c.name; }

RGBLedMatrixOptions With(void (*edit)(RGBLedMatrixOptions *)) {
  RGBLedMatrixOptions options = {};
  edit(&options);
  return options;
}

class CCheckOptions : public OnEmulatedBoard,
                      public ::testing::WithParamInterface<CheckCase> {};

TEST_P(CCheckOptions, RefusesWithTheLibraryMessage) {
  const CheckCase &c = GetParam();
  RGBLedRuntimeOptions runtime = {};
  runtime.gpio_slowdown = c.gpio_slowdown;
  CaptureStderr();
  const bool usable = led_matrix_check_options(&c.options, &runtime);
  const std::string said = GetCapturedStderr();
  if (c.message == NULL) {
    EXPECT_TRUE(usable) << said;
    EXPECT_EQ(said, "");
  } else {
    EXPECT_FALSE(usable);
    EXPECT_EQ(said, c.message);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Choices, CCheckOptions,
    ::testing::Values(
        CheckCase{"defaults", {}, 0, NULL},
        CheckCase{"station",
                  With([](RGBLedMatrixOptions *o) {
                    o->hardware_mapping = "BRIZEL_PINOUT";
                    o->rows = 64;
                    o->cols = 128;
                    o->panel_type = "fm6126a";
                    o->pixel_mapper_config = "Rotate:180;;Mirror:H";
                  }),
                  4, NULL},
        CheckCase{"unknown mapping",
                  With([](RGBLedMatrixOptions *o) {
                    o->hardware_mapping = "adafruit-hat";
                  }),
                  0,
                  "There is no hardware mapping named 'adafruit-hat'.\n"
                  "Available: 'regular', 'brizel_pinout', 'adafruit-hat2', "
                  "'adafruit-hat-pwm', 'regular-pi1', 'classic', "
                  "'classic-pi1'\n"},
        // The station's board wires one chain.
        CheckCase{"two chains on one",
                  With([](RGBLedMatrixOptions *o) {
                    o->hardware_mapping = "brizel_pinout";
                    o->parallel = 2;
                  }),
                  0,
                  "The brizel_pinout GPIO mapping only supports 1 parallel "
                  "chain, but 2 was requested.\n"},
        CheckCase{"three chains on regular",
                  With([](RGBLedMatrixOptions *o) { o->parallel = 3; }), 0,
                  NULL},
        CheckCase{"unknown panel type",
                  With([](RGBLedMatrixOptions *o) { o->panel_type = "FM6128"; }),
                  0, "Unknown panel type 'FM6128'; typo ?\n"},
        CheckCase{"unknown pixel mapper",
                  With([](RGBLedMatrixOptions *o) {
                    o->pixel_mapper_config = "Rotate:90;Spin";
                  }),
                  0, "Spin: no such mapper\n"},
        CheckCase{"validation",
                  With([](RGBLedMatrixOptions *o) { o->rows = 63; }), 0,
                  "Invalid number or rows per panel (--led-rows). Should be in "
                  "range of [8..64] and divisible by 2.\n\n"},
        CheckCase{"slowdown", {}, 6,
                  "--led-slowdown-gpio=6 is outside usable range\n"}));

}  // namespace
