// Option records: defaults and every validation message, in order.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "led-matrix.h"
#include "multiplex-mappers-internal.h"

namespace rgb_matrix {
namespace {

// The expected texts are compared whole with what Validate writes, so spelling, punctuation and
// the final newline all count: a change of wording there has to be made here too. Because each
// constant ends in its own newline, the tests can join several of them with nothing in between.
const char kRowsMessage[] =
    "Invalid number or rows per panel (--led-rows). Should be in range of "
    "[8..64] and divisible by 2.\n";
const char kColsMessage[] =
    "Invlid number of columns for panel (--led-cols). Typically that is "
    "something like 32 or 64\n";
const char kChainMessage[] = "Chain-length outside usable range.\n";
const char kRowAddressMessage[] =
    "Row address type values can be 0 (default), 1 (AB addressing), 2 "
    "(direct row select), 3 (ABC address), 4 (ABC Shift + DE direct).\n";
const char kParallelMessage[] = "Parallel outside usable range (1..3 allowed).\n";
const char kBrightnessMessage[] =
    "Brightness outside usable range (Percent 1..100 allowed).\n";
const char kPwmBitsMessage[] = "Invalid range of pwm-bits (1..11 allowed).\n";
const char kScanMessage[] = "Invalid scan mode (0 or 1 allowed).\n";
const char kLsbMessage[] =
    "Invalid range of pwm-lsb-nanoseconds (50..3000 allowed).\n";
const char kDitherMessage[] =
    "Inavlid range of pwm-dither-bits (0..2 allowed).\n";
const char kSequenceLengthMessage[] =
    "led-sequence needs to be three characters long.\n";
const char kSequenceLettersMessage[] =
    "led-sequence needs to contain all of letters 'R', 'G' and 'B'\n";

// Built at run time instead of being a constant, because the tail lists the registered multiplex
// mappers. Registering another mapper therefore needs no edit here.
std::string MultiplexMessage() {
  return "Multiplexing can only be one of 0=normal; " +
         CreateAvailableMultiplexString(
             internal::GetRegisteredMultiplexMappers());
}

TEST(Options, Defaults) {
  const RGBMatrix::Options o;
  // The STREQ form compares characters; EXPECT_EQ on a C string would compare addresses.
  EXPECT_STREQ(o.hardware_mapping, "regular");
  EXPECT_EQ(o.rows, 32);
  EXPECT_EQ(o.cols, 32);
  EXPECT_EQ(o.chain_length, 1);
  EXPECT_EQ(o.parallel, 1);
  EXPECT_EQ(o.pwm_bits, 11);
  EXPECT_EQ(o.pwm_lsb_nanoseconds, 130);
  EXPECT_EQ(o.pwm_dither_bits, 0);
  EXPECT_EQ(o.brightness, 100);
  EXPECT_EQ(o.scan_mode, 0);
  EXPECT_EQ(o.row_address_type, 0);
  EXPECT_EQ(o.multiplexing, 0);
  EXPECT_FALSE(o.disable_hardware_pulsing);
  EXPECT_FALSE(o.show_refresh_rate);
  EXPECT_FALSE(o.inverse_colors);
  EXPECT_STREQ(o.led_rgb_sequence, "RGB");
  EXPECT_EQ(o.pixel_mapper_config, nullptr);
  EXPECT_EQ(o.panel_type, nullptr);
  EXPECT_EQ(o.limit_refresh_rate_hz, 0);

  const RuntimeOptions r;
  EXPECT_EQ(r.daemon, 0);
  EXPECT_EQ(r.drop_privileges, 1);
  EXPECT_TRUE(r.do_gpio_init);
  EXPECT_STREQ(r.drop_priv_user, "daemon");
  EXPECT_STREQ(r.drop_priv_group, "daemon");
  // The slowdown default depends on the board: see the board tests.
}

// Besides the defaults, this passes a combination with several fields changed at once, which the
// one-field cases further down don't cover.
TEST(Options, DefaultsAndTheStationSettingsAreValid) {
  RGBMatrix::Options o;
  std::string err;
  EXPECT_TRUE(o.Validate(&err));
  EXPECT_EQ(err, "");

  // The same err is used again. Validate adds nothing to it on success, so it must still be empty
  // after the second call.
  o.hardware_mapping = "brizel_pinout";
  o.rows = 64;
  o.cols = 128;
  o.row_address_type = 3;
  o.pwm_bits = 1;
  o.panel_type = "FM6126A";
  EXPECT_TRUE(o.Validate(&err));
  EXPECT_EQ(err, "");
}

// Each case breaks one field of an otherwise default record, so exactly one message is expected.
// The rows cases split the rule: 66 and 6 are even but out of range, 33 is in range but odd, and 7
// fails both conditions yet gives the message once.
TEST(Options, EachInvalidFieldHasItsMessage) {
  struct Case {
    std::function<void(RGBMatrix::Options *)> change;
    // An owning string, not a pointer, since the multiplexing text is a temporary returned by
    // MultiplexMessage().
    std::string message;
  } cases[] = {
      {[](RGBMatrix::Options *o) { o->rows = 7; }, kRowsMessage},
      {[](RGBMatrix::Options *o) { o->rows = 66; }, kRowsMessage},
      {[](RGBMatrix::Options *o) { o->rows = 6; }, kRowsMessage},
      {[](RGBMatrix::Options *o) { o->rows = 33; }, kRowsMessage},
      {[](RGBMatrix::Options *o) { o->cols = 15; }, kColsMessage},
      {[](RGBMatrix::Options *o) { o->chain_length = 0; }, kChainMessage},
      {[](RGBMatrix::Options *o) { o->multiplexing = -1; },
       MultiplexMessage()},
      {[](RGBMatrix::Options *o) { o->row_address_type = 5; },
       kRowAddressMessage},
      {[](RGBMatrix::Options *o) { o->row_address_type = -1; },
       kRowAddressMessage},
      {[](RGBMatrix::Options *o) { o->parallel = 0; }, kParallelMessage},
      {[](RGBMatrix::Options *o) { o->brightness = 0; }, kBrightnessMessage},
      {[](RGBMatrix::Options *o) { o->brightness = 101; }, kBrightnessMessage},
      {[](RGBMatrix::Options *o) { o->pwm_bits = 0; }, kPwmBitsMessage},
      {[](RGBMatrix::Options *o) { o->pwm_bits = 12; }, kPwmBitsMessage},
      {[](RGBMatrix::Options *o) { o->scan_mode = 2; }, kScanMessage},
      {[](RGBMatrix::Options *o) { o->scan_mode = -1; }, kScanMessage},
      {[](RGBMatrix::Options *o) { o->pwm_lsb_nanoseconds = 49; },
       kLsbMessage},
      {[](RGBMatrix::Options *o) { o->pwm_lsb_nanoseconds = 3001; },
       kLsbMessage},
      {[](RGBMatrix::Options *o) { o->pwm_dither_bits = 3; }, kDitherMessage},
      {[](RGBMatrix::Options *o) { o->pwm_dither_bits = -1; },
       kDitherMessage},
      {[](RGBMatrix::Options *o) { o->led_rgb_sequence = "RG"; },
       kSequenceLengthMessage},
      {[](RGBMatrix::Options *o) { o->led_rgb_sequence = "RGBR"; },
       kSequenceLengthMessage},
      {[](RGBMatrix::Options *o) { o->led_rgb_sequence = NULL; },
       kSequenceLengthMessage},
      {[](RGBMatrix::Options *o) { o->led_rgb_sequence = "RGG"; },
       kSequenceLettersMessage},
      {[](RGBMatrix::Options *o) { o->led_rgb_sequence = "rgx"; },
       kSequenceLettersMessage},
  };
  for (const Case &c : cases) {
    // A fresh record per case keeps one broken field from adding its message to the next case.
    RGBMatrix::Options o;
    c.change(&o);
    // The prefix shows that Validate appends to the string and doesn't replace it: chain_length =
    // 0 must give "kept:Chain-length outside usable range.\n".
    std::string err = "kept:";
    EXPECT_FALSE(o.Validate(&err)) << c.message;
    EXPECT_EQ(err, "kept:" + c.message);
  }
}

// The counterpart of the invalid cases: the limits themselves are accepted. For example, 50 and
// 3000 pass for pwm_lsb_nanoseconds where 49 and 3001 fail, and 16 columns pass where 15 fail. The
// colour sequence may use either case and any order of its three letters, as in "BgR".
TEST(Options, EdgeValuesAreValid) {
  struct Case {
    std::function<void(RGBMatrix::Options *)> change;
  } cases[] = {
      {[](RGBMatrix::Options *o) { o->rows = 8; }},
      {[](RGBMatrix::Options *o) { o->rows = 64; }},
      {[](RGBMatrix::Options *o) { o->cols = 16; }},
      {[](RGBMatrix::Options *o) { o->parallel = 3; }},
      {[](RGBMatrix::Options *o) { o->brightness = 1; }},
      {[](RGBMatrix::Options *o) { o->pwm_lsb_nanoseconds = 50; }},
      {[](RGBMatrix::Options *o) { o->pwm_lsb_nanoseconds = 3000; }},
      {[](RGBMatrix::Options *o) { o->row_address_type = 4; }},
      {[](RGBMatrix::Options *o) { o->pwm_dither_bits = 2; }},
      {[](RGBMatrix::Options *o) { o->led_rgb_sequence = "rgb"; }},
      {[](RGBMatrix::Options *o) { o->led_rgb_sequence = "BgR"; }},
  };
  for (const Case &c : cases) {
    RGBMatrix::Options o;
    c.change(&o);
    std::string err;
    // On failure the streamed err tells which check objected, as the cases carry no name.
    EXPECT_TRUE(o.Validate(&err)) << err;
  }
}

TEST(Options, MultiplexingIsBoundByTheRegisteredList) {
  // Value 0 means normal, so the mappers are numbered from 1 and the highest valid value equals
  // the size of the list, not the size minus one. With 5 mappers, 5 passes and 6 fails.
  const int registered = static_cast<int>(
      internal::GetRegisteredMultiplexMappers().size());
  RGBMatrix::Options o;
  std::string err;
  o.multiplexing = registered;
  EXPECT_TRUE(o.Validate(&err)) << err;
  // err is still empty here, as the valid call before appended nothing, so the comparison below
  // sees only this one message.
  o.multiplexing = registered + 1;
  EXPECT_FALSE(o.Validate(&err));
  EXPECT_EQ(err, MultiplexMessage());
}

// Validate doesn't stop at the first bad field: it reports each one, in a fixed order that doesn't
// depend on the order in which the fields were set.
TEST(Options, AllChecksRunInTableOrder) {
  RGBMatrix::Options o;
  o.cols = 8;
  o.chain_length = 0;
  o.parallel = 4;
  std::string err;
  EXPECT_FALSE(o.Validate(&err));
  // The first operand is made a std::string because two character arrays can't be added with +;
  // the rest then append to it.
  EXPECT_EQ(err, std::string(kColsMessage) + kChainMessage + kParallelMessage);

  // Breaks every field that has a check, so the expected string below spells out the full order. A
  // new check in Validate needs its field set here and its message put at the right place.
  RGBMatrix::Options all;
  all.rows = 1;
  all.cols = 1;
  all.chain_length = -1;
  all.multiplexing = -1;
  all.row_address_type = 9;
  all.parallel = 9;
  all.brightness = -5;
  all.pwm_bits = 99;
  all.scan_mode = 3;
  all.pwm_lsb_nanoseconds = 1;
  all.pwm_dither_bits = 7;
  // Three characters long, so it passes the length check and reaches the check of the letters. The
  // two sequence messages exclude each other here: only the one about letters is expected.
  all.led_rgb_sequence = "XYZ";
  // Validate appends, so the messages of the first half must be removed first.
  err.clear();
  EXPECT_FALSE(all.Validate(&err));
  EXPECT_EQ(err, std::string(kRowsMessage) + kColsMessage + kChainMessage +
                     MultiplexMessage() + kRowAddressMessage +
                     kParallelMessage + kBrightnessMessage + kPwmBitsMessage +
                     kScanMessage + kLsbMessage + kDitherMessage +
                     kSequenceLettersMessage);
}

// With a null string the messages are printed to stderr. Comparing the whole captured text catches
// a message printed twice as well as one that is lost or out of order.
TEST(Options, WithoutAStringTheMessagesGoToStderrOnce) {
  RGBMatrix::Options o;
  o.rows = 7;
  o.brightness = 0;
  // Capturing has to start before Validate runs. GetCapturedStderr() also ends the capture, so the
  // second half below must start a new one.
  testing::internal::CaptureStderr();
  EXPECT_FALSE(o.Validate(NULL));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            std::string(kRowsMessage) + kBrightnessMessage);

  RGBMatrix::Options good;
  testing::internal::CaptureStderr();
  EXPECT_TRUE(good.Validate(NULL));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
}  // namespace rgb_matrix
