// The C interface's checks of a configuration before a matrix is made: the
// flags applied without a matrix, and every choice that creating would
// refuse, abort on or only warn of, each with the library's own message.
// Linked with c-binding-object.o; on the emulated board, which the
// runtime options' defaults ask for the board's model.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "emulator/emulated-board.h"
#include "led-matrix-c.h"
#include "testing/test-board.h"

namespace {

using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;

class OnEmulatedBoard : public ::testing::Test {
 protected:
  void SetUp() override {
    static testing_support::TestBoard board;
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

// The Pi's sound module holds the PWM block: the first matrix's pulse
// generator would end the process, so hardware pulses on the PWM pin are
// refused with its message, and a choice without them is not.
TEST_F(OnEmulatedBoard, CheckRefusesHardwarePulsesWhileTheSoundModuleIsLoaded) {
  const std::string modules =
      rgb_matrix::internal::emulator::BoardRoot() + "/proc/modules";
  FILE *f = fopen(modules.c_str(), "a");
  ASSERT_NE(f, nullptr) << modules;
  fputs("snd_bcm2835 24576 1 - Live 0x0000000000000000\n", f);
  fclose(f);
  struct Choice {
    const char *mapping;
    bool disable_hardware_pulsing;
    bool usable;
  };
  // Output enable: GPIO 18 on "regular", GPIO 4 on "adafruit-hat2".
  for (const Choice &c :
       {Choice{"regular", false, false}, Choice{"regular", true, true},
        Choice{"adafruit-hat2", false, true}}) {
    RGBLedMatrixOptions options = {};
    options.hardware_mapping = c.mapping;
    options.disable_hardware_pulsing = c.disable_hardware_pulsing;
    CaptureStderr();
    EXPECT_EQ(led_matrix_check_options(&options, NULL), c.usable)
        << c.mapping << " " << c.disable_hardware_pulsing;
    const std::string said = GetCapturedStderr();
    if (c.usable) {
      EXPECT_EQ(said, "");
    } else {
      EXPECT_EQ(said.find("\n\033[1;31m=== snd_bcm2835: found that the Pi "
                          "sound module is loaded. ===\033[0m\n"),
                0u)
          << said;
      EXPECT_NE(said.find("Exiting; fix the above first or use "
                          "--led-no-hardware-pulse\n\n"),
                std::string::npos);
    }
  }
}

}  // namespace
