/*
 * Checks how ParseOptionsFromFlags() moves --led- arguments into RGBMatrix::Options and
 * RuntimeOptions, what it leaves in argc/argv and what it prints to stderr, and then the help text
 * PrintMatrixFlags() writes for given records. A parser test builds an Args, calls Parse(), and
 * afterwards reads the records, rest() and messages(), which all show the state after that call.
 * The help tests go through HelpLines(), which captures the output in memory and splits it for a
 * line by line comparison. Expected texts are compared in full, so a changed word, space or order
 * in a message fails a test.
 */
#include <gtest/gtest.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <sstream>
#include <string>
#include <vector>

#include "led-matrix.h"

namespace rgb_matrix {
namespace {

using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;

// An argument vector the parser may rewrite, with the arguments in writable
// buffers that the test can scribble over afterwards.
class Args {
 public:
  // Fills storage_ completely before taking any address, since a push_back that reallocates would
  // move the strings and leave earlier pointers dangling. For one argument "x" this gives two
  // strings, an argc_ of 2 and three pointers.
  explicit Args(const std::vector<const char *> &args) {
    storage_.push_back("program");
    for (const char *a : args) storage_.push_back(a);
    for (std::string &s : storage_) pointers_.push_back(&s[0]);
    // Counted before the null pointer is added, because argc does not include the terminator.
    argc_ = static_cast<int>(pointers_.size());
    pointers_.push_back(nullptr);  // As main's argv ends.
    // Taken last for the same reason as the string addresses: a later push_back on pointers_ could
    // move the array away from argv_.
    argv_ = pointers_.data();
  }
  // Lets tests write the arguments directly in braces; lists kept in a table as a vector are
  // passed in parentheses and reach the other constructor.
  Args(std::initializer_list<const char *> args)
      : Args(std::vector<const char *>(args)) {}
  // A copy would have argv_ and pointers_ still pointing into the source object's storage.
  Args(const Args &) = delete;
  Args &operator=(const Args &) = delete;

  // Runs the parser; returns its result and keeps what it printed.
  bool Parse(RGBMatrix::Options *options, RuntimeOptions *runtime,
             bool remove = true) {
    // Board detection reports an unknown board once per process; let it do
    // so outside the capture.
    static const RuntimeOptions board_detected;
    (void)board_detected;
    // From here to GetCapturedStderr() there must be no early return, since the capture would stay
    // open and googletest allows only one at a time.
    CaptureStderr();
    // Passes the addresses of argc_ and argv_, so that a shortened list shows up in rest() and
    // terminated().
    const bool result =
        ParseOptionsFromFlags(&argc_, &argv_, options, runtime, remove);
    messages_ = GetCapturedStderr();
    return result;
  }

  // The arguments after the program name, as the program now sees them.
  std::vector<std::string> rest() const {
    // Skips the program name, so argc_ has to be at least 1; the constructor provides that by
    // storing "program" first.
    return std::vector<std::string>(argv_ + 1, argv_ + argc_);
  }
  // Whether the list still ends in a null pointer right after argc.
  bool terminated() const { return argv_[argc_] == nullptr; }
  const std::string &messages() const { return messages_; }
  // Overwrites each argument in its own buffer with the same length, so a record that had kept a
  // pointer into argv would now read as a row of '#'.
  void Scribble() {
    for (std::string &s : storage_) s.assign(s.size(), '#');
  }

 private:
  // Owns the characters that the argv pointers refer to; it must not grow or shrink once the
  // constructor is done.
  std::vector<std::string> storage_;
  // The argv array itself. Its size stays as built even when the parser removes arguments, so
  // argc_ is what tells the current length.
  std::vector<char *> pointers_;
  int argc_;
  char **argv_;
  // Standard error output of the latest Parse(); empty until then.
  std::string messages_;
};

// Comparisons with more than one element wrap the braces in parentheses, because the preprocessor
// would otherwise split the macro arguments at the commas.
typedef std::vector<std::string> Strings;

// Runs each flag as "--flag=value" and as "--flag value". Pointers to members let one loop check
// every field, so a new value flag needs only a new table row.
TEST(ParseOptionsFromFlags, EveryValueFlagInBothForms) {
  struct IntCase {
    const char *flag;
    int RGBMatrix::Options::*field;
  };
  const IntCase kIntFlags[] = {
      {"rows", &RGBMatrix::Options::rows},
      {"cols", &RGBMatrix::Options::cols},
      {"chain", &RGBMatrix::Options::chain_length},
      {"parallel", &RGBMatrix::Options::parallel},
      {"multiplexing", &RGBMatrix::Options::multiplexing},
      {"brightness", &RGBMatrix::Options::brightness},
      {"scan-mode", &RGBMatrix::Options::scan_mode},
      {"pwm-bits", &RGBMatrix::Options::pwm_bits},
      {"pwm-lsb-nanoseconds", &RGBMatrix::Options::pwm_lsb_nanoseconds},
      {"pwm-dither-bits", &RGBMatrix::Options::pwm_dither_bits},
      {"row-addr-type", &RGBMatrix::Options::row_address_type},
      {"limit-refresh", &RGBMatrix::Options::limit_refresh_rate_hz},
  };
  for (const IntCase &c : kIntFlags) {
    SCOPED_TRACE(c.flag);
    // A negative number is out of range for flags such as rows, yet it is expected to be stored as
    // is: the parser checks the syntax and leaves the limits to later validation.
    const std::string joined = std::string("--led-") + c.flag + "=-17";
    const std::string separate = std::string("--led-") + c.flag;
    RGBMatrix::Options first, second;
    // The plain words on both sides show that only the flag is taken out and that the order of the
    // others is kept.
    Args a{"before", joined.c_str(), "after"};
    ASSERT_TRUE(a.Parse(&first, NULL));
    EXPECT_EQ(first.*c.field, -17);
    EXPECT_EQ(a.rest(), (Strings{"before", "after"}));
    // In the separate form two arguments are consumed, the flag and its value, so just "after"
    // remains.
    Args b{separate.c_str(), "42", "after"};
    ASSERT_TRUE(b.Parse(&second, NULL));
    EXPECT_EQ(second.*c.field, 42);
    EXPECT_EQ(b.rest(), Strings{"after"});
    EXPECT_EQ(a.messages() + b.messages(), "");
  }

  struct StringCase {
    const char *flag;
    const char *RGBMatrix::Options::*field;
  };
  const StringCase kStringFlags[] = {
      {"gpio-mapping", &RGBMatrix::Options::hardware_mapping},
      {"rgb-sequence", &RGBMatrix::Options::led_rgb_sequence},
      {"pixel-mapper", &RGBMatrix::Options::pixel_mapper_config},
      {"panel-type", &RGBMatrix::Options::panel_type},
  };
  for (const StringCase &c : kStringFlags) {
    SCOPED_TRACE(c.flag);
    // The value contains a second '=', which must survive: only the first one separates the flag
    // from its value.
    const std::string joined = std::string("--led-") + c.flag + "=a=b;c";
    const std::string separate = std::string("--led-") + c.flag;
    RGBMatrix::Options first, second;
    Args a{joined.c_str()};
    ASSERT_TRUE(a.Parse(&first, NULL));
    Args b{separate.c_str(), "--led-rows=8"};  // Taken as the value.
    ASSERT_TRUE(b.Parse(&second, NULL));
    a.Scribble();  // The records hold copies, not the arguments.
    b.Scribble();
    EXPECT_STREQ(first.*c.field, "a=b;c");
    EXPECT_STREQ(second.*c.field, "--led-rows=8");
    // Still the default, as "--led-rows=8" was used up as a string and not read as a flag of its
    // own.
    EXPECT_EQ(second.rows, 32);
  }
}

TEST(ParseOptionsFromFlags, RuntimeFlags) {
  RuntimeOptions runtime;
  // Both switches start opposite to what the flags below ask for, so that a flag without effect is
  // noticed. They must not be -1, which makes these flags unknown.
  runtime.daemon = 0;
  runtime.drop_privileges = 1;
  Args a{
      "--led-slowdown-gpio=4", "--led-daemon", "--led-no-drop-privs",
      "--led-drop-priv-user",  "nobody",       "--led-drop-priv-group=nogroup"};
  ASSERT_TRUE(a.Parse(NULL, &runtime));
  EXPECT_EQ(runtime.gpio_slowdown, 4);
  EXPECT_EQ(runtime.daemon, 1);
  EXPECT_EQ(runtime.drop_privileges, 0);
  EXPECT_STREQ(runtime.drop_priv_user, "nobody");
  EXPECT_STREQ(runtime.drop_priv_group, "nogroup");
  EXPECT_EQ(a.rest(), Strings{});

  // Continues with the same record: daemon goes from 1 back to 0 and drop_privileges from 0 back
  // to 1, which covers the other half of each pair.
  Args b{"--led-no-daemon", "--led-drop-privs"};
  ASSERT_TRUE(b.Parse(NULL, &runtime));
  EXPECT_EQ(runtime.daemon, 0);
  EXPECT_EQ(runtime.drop_privileges, 1);
}

TEST(ParseOptionsFromFlags, Booleans) {
  struct Case {
    const char *arg;
    bool RGBMatrix::Options::*field;
    bool expected;
  };
  // The hardware pulse rows look reversed because the field says "disable": the "no" form sets it
  // to true and the plain form to false.
  const Case kCases[] = {
      {"--led-show-refresh", &RGBMatrix::Options::show_refresh_rate, true},
      {"--led-no-show-refresh", &RGBMatrix::Options::show_refresh_rate, false},
      {"--led-inverse", &RGBMatrix::Options::inverse_colors, true},
      {"--led-no-inverse", &RGBMatrix::Options::inverse_colors, false},
      {"--led-no-hardware-pulse", &RGBMatrix::Options::disable_hardware_pulsing,
       true},
      {"--led-hardware-pulse", &RGBMatrix::Options::disable_hardware_pulsing,
       false},
  };
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.arg);
    RGBMatrix::Options options;
    // Start from the opposite value; otherwise a flag that equals the default would pass without
    // being handled.
    options.*c.field = !c.expected;
    Args a{c.arg};
    ASSERT_TRUE(a.Parse(&options, NULL));
    EXPECT_EQ(a.rest(), Strings{});
    EXPECT_EQ(options.*c.field, c.expected);
  }
}

// Flags act from left to right on the sequence as it stands, so the swap changes an earlier
// --led-rgb-sequence and is overwritten by a later one.
TEST(ParseOptionsFromFlags, SwapGreenBlue) {
  struct Case {
    std::vector<const char *> args;
    const char *sequence;
  };
  // The swap exchanges the second and third characters, not the letters G and B: "BGR" becomes
  // "BRG", where exchanging letters would give "GBR". "RG" has no third character and stays
  // unchanged.
  const Case kCases[] = {
      {{"--led-swap-green-blue"}, "RBG"},
      {{"--led-no-swap-green-blue"}, "RGB"},
      {{"--led-rgb-sequence=BGR", "--led-swap-green-blue"}, "BRG"},
      {{"--led-swap-green-blue", "--led-rgb-sequence=GRB"}, "GRB"},
      {{"--led-rgb-sequence=RG", "--led-swap-green-blue"}, "RG"},
  };
  for (const Case &c : kCases) {
    RGBMatrix::Options options;
    Args a(c.args);
    ASSERT_TRUE(a.Parse(&options, NULL));
    EXPECT_STREQ(options.led_rgb_sequence, c.sequence);
    EXPECT_EQ(a.rest(), Strings{});
  }
}

TEST(ParseOptionsFromFlags, ValueErrorsAreAllReportedAndNothingIsRemoved) {
  struct Case {
    std::vector<const char *> args;
    const char *messages;
  };
  // The quoted part is whatever follows the digits: 'x' for "16x", '.5' for "1.5", nothing for an
  // empty value. A value given as a separate argument is reported in the joined form, and the last
  // case shows that parsing goes on after an error.
  const Case kCases[] = {
      {{"x", "--led-rows"}, "Parameter expected after --led-rows\n"},
      {{"x", "--led-rows=16x"},
       "Couldn't parse parameter --led-rows=16x (Expected decimal number but "
       "'x' looks funny)\n"},
      {{"x", "--led-rows="},
       "Couldn't parse parameter --led-rows= (Expected decimal number but "
       "'' looks funny)\n"},
      {{"--led-cols", "wide"},
       "Couldn't parse parameter --led-cols=wide (Expected decimal number but "
       "'wide' looks funny)\n"},
      {{"--led-chain=1.5", "--led-brightness=high"},
       "Couldn't parse parameter --led-chain=1.5 (Expected decimal number but "
       "'.5' looks funny)\n"
       "Couldn't parse parameter --led-brightness=high (Expected decimal "
       "number but 'high' looks funny)\n"},
  };
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.messages);
    RGBMatrix::Options options;
    Args a(c.args);
    // Taken before the parse, as the parser may rewrite the list that rest() reads.
    const Strings before = a.rest();
    EXPECT_FALSE(a.Parse(&options, NULL));
    EXPECT_EQ(a.messages(), c.messages);
    EXPECT_EQ(a.rest(), before);
    // A rejected number must not be stored in part: after "16x", rows is still 32 and not 16.
    EXPECT_EQ(options.rows, 32);
    EXPECT_EQ(options.cols, 32);
    EXPECT_EQ(options.chain_length, 1);
  }
}

// Unlike a number field, which keeps its old value on an error, the string field is null after the
// failed parse. Code that goes on using the record after a false result has to expect that.
TEST(ParseOptionsFromFlags, StringFlagWithoutValueClearsTheField) {
  RGBMatrix::Options options;
  Args a{"--led-gpio-mapping"};
  EXPECT_FALSE(a.Parse(&options, NULL));
  EXPECT_EQ(a.messages(), "Parameter expected after --led-gpio-mapping\n");
  EXPECT_EQ(options.hardware_mapping, nullptr);
}

// Numbers beyond int saturate, so that validation rejects them instead of
// seeing a truncated, plausible value.
TEST(ParseOptionsFromFlags, HugeNumbersSaturate) {
  RGBMatrix::Options options;
  // The first number is 2^32 + 1, which cut to 32 bits would be a believable chain of 1. The
  // second does not fit into 64 bits either. Both count as parsed, so the result is true.
  Args a{"--led-chain=4294967297", "--led-rows=-99999999999999999999"};
  ASSERT_TRUE(a.Parse(&options, NULL));
  EXPECT_EQ(options.chain_length, INT_MAX);
  EXPECT_EQ(options.rows, INT_MIN);
}

TEST(ParseOptionsFromFlags, UnknownFlagsWarnAndStayInPlace) {
  RGBMatrix::Options options;
  // Three kinds of leftovers: a misspelled flag, a switch given a value it does not take, and
  // "--ledrows", which lacks the "--led-" prefix and so gets no warning. The valid flags around
  // them are still applied.
  Args a{"--led-rows=16", "one",           "--led-brightnes=5",
         "two",           "--led-cols=64", "--led-inverse=1",
         "--ledrows=3"};
  ASSERT_TRUE(a.Parse(&options, NULL));
  EXPECT_EQ(a.rest(), (Strings{"one", "--led-brightnes=5", "two",
                               "--led-inverse=1", "--ledrows=3"}));
  // When the list shrinks from seven arguments to five, the null pointer has to move up with it.
  EXPECT_TRUE(a.terminated());
  EXPECT_EQ(a.messages(),
            "Option --led-brightnes=5 starts with --led- but it is unknown. "
            "Typo?\n"
            "Option --led-inverse=1 starts with --led- but it is unknown. "
            "Typo?\n");
  EXPECT_EQ(options.rows, 16);
  EXPECT_EQ(options.cols, 64);
  EXPECT_FALSE(options.inverse_colors);
}

TEST(ParseOptionsFromFlags, DoubleDashEndsFlags) {
  RGBMatrix::Options options;
  // The "--" stays in the list for the program's own parsing. What follows is neither applied nor
  // warned about, not even the unknown "--led-nonsense".
  Args a{"--led-rows=16", "--", "--led-cols=64", "--led-nonsense"};
  ASSERT_TRUE(a.Parse(&options, NULL));
  EXPECT_EQ(a.rest(), (Strings{"--", "--led-cols=64", "--led-nonsense"}));
  EXPECT_EQ(a.messages(), "");
  EXPECT_EQ(options.rows, 16);
  EXPECT_EQ(options.cols, 32);
}

TEST(ParseOptionsFromFlags, ForbiddenRuntimeFlagsAreUnknown) {
  RuntimeOptions runtime;
  // A value of -1 means the program does not offer this choice to its users, so the flags are
  // treated like typos: a warning, no change to the record, and they stay in argv.
  runtime.daemon = -1;
  runtime.drop_privileges = -1;
  Args a{"--led-daemon", "--led-no-drop-privs"};
  ASSERT_TRUE(a.Parse(NULL, &runtime));
  EXPECT_EQ(a.rest(), (Strings{"--led-daemon", "--led-no-drop-privs"}));
  EXPECT_EQ(a.messages(),
            "Option --led-daemon starts with --led- but it is unknown. Typo?\n"
            "Option --led-no-drop-privs starts with --led- but it is unknown. "
            "Typo?\n");
  EXPECT_EQ(runtime.daemon, -1);
  EXPECT_EQ(runtime.drop_privileges, -1);
}

TEST(ParseOptionsFromFlags, HelpStopsTheParse) {
  RGBMatrix::Options options;
  // Help gives a false result like an error does, and nothing is removed, not even the --led-rows
  // that came before it. The --led-cols after it is never applied, so cols keeps 32.
  Args a{"--led-rows=16", "--led-help", "--led-cols=64"};
  EXPECT_FALSE(a.Parse(&options, NULL));
  EXPECT_EQ(a.rest(),
            (Strings{"--led-rows=16", "--led-help", "--led-cols=64"}));
  EXPECT_EQ(options.cols, 32);

  // The negated form asks for nothing: it is consumed quietly and parsing continues.
  Args b{"--led-no-help", "x"};
  EXPECT_TRUE(b.Parse(&options, NULL));
  EXPECT_EQ(b.rest(), Strings{"x"});
}

TEST(ParseOptionsFromFlags, KeepingConsumedArguments) {
  RGBMatrix::Options options;
  Args a{"--led-rows", "16", "x"};
  // With remove off the values still reach the record, but the flag and its separate value both
  // stay in argv.
  ASSERT_TRUE(a.Parse(&options, NULL, /*remove=*/false));
  EXPECT_EQ(options.rows, 16);
  EXPECT_EQ(a.rest(), (Strings{"--led-rows", "16", "x"}));
}

TEST(ParseOptionsFromFlags, WithoutRecordsOrArguments) {
  // Flags are recognized and removed even when there is no record to store their values in.
  Args a{"--led-rows=16", "--led-slowdown-gpio=3", "x"};
  EXPECT_TRUE(a.Parse(NULL, NULL));
  EXPECT_EQ(a.rest(), Strings{"x"});
  EXPECT_TRUE(a.terminated());

  // Args always supplies a valid vector, so these calls go to the parser directly and need their
  // own capture.
  CaptureStderr();
  RGBMatrix::Options options;
  int argc = 1;
  // The three calls cover a null argc pointer, a null argv pointer, and a valid argv pointer to a
  // null vector; each one fails with its own copy of the message.
  char **argv = NULL;
  EXPECT_FALSE(ParseOptionsFromFlags(NULL, &argv, &options, NULL, true));
  EXPECT_FALSE(ParseOptionsFromFlags(&argc, NULL, &options, NULL, true));
  EXPECT_FALSE(ParseOptionsFromFlags(&argc, &argv, &options, NULL, true));
  EXPECT_EQ(GetCapturedStderr(),
            "Called ParseOptionsFromFlags() without argc/argv\n"
            "Called ParseOptionsFromFlags() without argc/argv\n"
            "Called ParseOptionsFromFlags() without argc/argv\n");
}

// Returns the printed help as lines without their newlines. The text is written to a memory
// stream, which avoids a temporary file.
Strings HelpLines(const RGBMatrix::Options &options,
                  const RuntimeOptions &runtime) {
  char *text = NULL;
  size_t size = 0;
  FILE *out = open_memstream(&text, &size);
  PrintMatrixFlags(out, options, runtime);
  // Closing the stream is what makes text and size final; reading them earlier could miss buffered
  // output.
  fclose(out);
  Strings lines;
  // The stream works on its own copy, so the buffer, which open_memstream() leaves to the caller,
  // can be freed right away.
  std::istringstream in(std::string(text, size));
  free(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Shared by both help tests. Adding a multiplex mapper changes the upper limit of the range as
// well as the list; number 0 stands for no mapper, so the registered ones count from 1.
const char kMuxLine[] =
    "\t--led-multiplexing=<0..19> : Mux type: 0=direct; 1=Stripe; "
    "2=Checkered; 3=Spiral; 4=ZStripe; 5=ZnMirrorZStripe; 6=coreman; "
    "7=Kaler2Scan; 8=ZStripeUneven; 9=P10-128x4-Z; 10=QiangLiQ8; "
    "11=InversedZStripe; 12=P10Outdoor1R1G1-1; 13=P10Outdoor1R1G1-2; "
    "14=P10Outdoor1R1G1-3; 15=P10CoremanMapper; 16=P8Outdoor1R1G1; "
    "17=FlippedStripe; 18=P10Outdoor32x16HalfScan; "
    "19=P10Outdoor32x16QuarterScanMapper (Default: 0)";

// Lines are compared in print order, so a new flag has to be inserted here at the place where it
// is printed.
TEST(PrintMatrixFlags, Defaults) {
  RuntimeOptions runtime;
  runtime.gpio_slowdown = 1;  // Independent of the board the test runs on.
  const Strings expected = {
      "\t--led-gpio-mapping=<name> : Name of GPIO mapping used. Default "
      "\"regular\"",
      "\t--led-rows=<rows>         : Panel rows. Typically 8, 16, 32 or 64. "
      "(Default: 32).",
      "\t--led-cols=<cols>         : Panel columns. Typically 32 or 64. "
      "(Default: 32).",
      "\t--led-chain=<chained>     : Number of daisy-chained panels. "
      "(Default: 1).",
      "\t--led-parallel=<parallel> : Parallel chains. range=1..3 (Default: "
      "1).",
      kMuxLine,
      "\t--led-pixel-mapper        : Semicolon-separated list of "
      "pixel-mappers to arrange pixels.",
      "\t                            Optional params after a colon e.g. "
      "\"U-mapper;Rotate:90\"",
      "\t                            Available: \"Mirror\", \"Rotate\", "
      "\"U-mapper\", \"V-mapper\". Default: \"\"",
      "\t--led-pwm-bits=<1..11>    : PWM bits (Default: 11).",
      "\t--led-brightness=<percent>: Brightness in percent (Default: 100).",
      "\t--led-scan-mode=<0..1>    : 0 = progressive; 1 = interlaced "
      "(Default: 0).",
      "\t--led-row-addr-type=<0..4>: 0 = default; 1 = AB-addressed panels; 2 "
      "= direct row select; 3 = ABC-addressed panels; 4 = ABC Shift + DE "
      "direct (Default: 0).",
      "\t--led-show-refresh        : Show refresh rate.",
      "\t--led-limit-refresh=<Hz>  : Limit refresh rate to this frequency in "
      "Hz. Useful to keep a",
      "\t                            constant refresh rate on loaded system. "
      "0=no limit. Default: 0",
      "\t--led-live-picture=<file.png> : Keep a picture of what the panel "
      "shows, and a",
      "\t                            status file beside it (.json), for a web "
      "page. Default: off",
      "\t--led-live-picture-interval=<ms> : At most one new live picture per "
      "interval,",
      "\t                            100..3600000 milliseconds. Default: 1000",
      "\t--led-inverse             : Switch if your matrix has inverse colors "
      "on.",
      "\t--led-rgb-sequence        : Switch if your matrix has led colors "
      "swapped (Default: \"RGB\")",
      "\t--led-pwm-lsb-nanoseconds : PWM Nanoseconds for LSB (Default: 130)",
      "\t--led-pwm-dither-bits=<0..2> : Time dithering of lower bits "
      "(Default: 0)",
      "\t--led-no-hardware-pulse   : Don't use hardware pin-pulse "
      "generation.",
      "\t--led-panel-type=<name>   : Needed to initialize special panels. "
      "Supported: 'FM6126A', 'FM6127'",
      "\t--led-slowdown-gpio=<0..4>: Slowdown GPIO. Needed for faster "
      "Pis/slower panels (Default: 1 (2 on Pi4, 1 other)).",
      "\t--led-daemon              : Make the process run in the background "
      "as daemon.",
      "\t--led-no-drop-privs       : Don't drop privileges from 'root' after "
      "initializing the hardware.",
      "\t--led-drop-priv-user      : Drop privileges to this username or UID "
      "(Default: 'daemon')",
      "\t--led-drop-priv-group     : Drop privileges to this groupname or GID "
      "(Default: 'daemon')",
  };
  EXPECT_EQ(HelpLines(RGBMatrix::Options(), runtime), expected);
}

// For a switch the help offers the form that would change the current value: with
// show_refresh_rate on it lists --led-no-show-refresh, and with the default off it lists
// --led-show-refresh.
TEST(PrintMatrixFlags, ChangedRecordsShowTheirValues) {
  RGBMatrix::Options options;
  options.hardware_mapping = "brizel_pinout";
  options.rows = 64;
  options.cols = 128;
  options.chain_length = 2;
  options.parallel = 3;
  options.pwm_bits = 1;
  options.brightness = 50;
  options.scan_mode = 1;
  options.show_refresh_rate = true;
  options.limit_refresh_rate_hz = 120;
  options.live_picture_interval_ms = 2500;
  options.inverse_colors = true;
  options.led_rgb_sequence = "BGR";  // The help always names "RGB".
  options.pwm_lsb_nanoseconds = 200;
  // The field is a negative, so true makes the help offer --led-hardware-pulse, the flag that
  // turns pulsing back on.
  options.disable_hardware_pulsing = true;
  RuntimeOptions runtime;
  runtime.gpio_slowdown = 4;
  // The same rule applies here: daemon 1 lists --led-no-daemon, and drop_privileges 0 lists
  // --led-drop-privs.
  runtime.daemon = 1;
  runtime.drop_privileges = 0;
  runtime.drop_priv_user = "nobody";
  runtime.drop_priv_group = "1000";
  const Strings expected = {
      "\t--led-gpio-mapping=<name> : Name of GPIO mapping used. Default "
      "\"brizel_pinout\"",
      "\t--led-rows=<rows>         : Panel rows. Typically 8, 16, 32 or 64. "
      "(Default: 64).",
      "\t--led-cols=<cols>         : Panel columns. Typically 32 or 64. "
      "(Default: 128).",
      "\t--led-chain=<chained>     : Number of daisy-chained panels. "
      "(Default: 2).",
      "\t--led-parallel=<parallel> : Parallel chains. range=1..3 (Default: "
      "3).",
      kMuxLine,
      "\t--led-pixel-mapper        : Semicolon-separated list of "
      "pixel-mappers to arrange pixels.",
      "\t                            Optional params after a colon e.g. "
      "\"U-mapper;Rotate:90\"",
      "\t                            Available: \"Mirror\", \"Rotate\", "
      "\"U-mapper\", \"V-mapper\". Default: \"\"",
      "\t--led-pwm-bits=<1..11>    : PWM bits (Default: 1).",
      "\t--led-brightness=<percent>: Brightness in percent (Default: 50).",
      "\t--led-scan-mode=<0..1>    : 0 = progressive; 1 = interlaced "
      "(Default: 1).",
      "\t--led-row-addr-type=<0..4>: 0 = default; 1 = AB-addressed panels; 2 "
      "= direct row select; 3 = ABC-addressed panels; 4 = ABC Shift + DE "
      "direct (Default: 0).",
      "\t--led-no-show-refresh        : Don't show refresh rate.",
      "\t--led-limit-refresh=<Hz>  : Limit refresh rate to this frequency in "
      "Hz. Useful to keep a",
      "\t                            constant refresh rate on loaded system. "
      "0=no limit. Default: 120",
      "\t--led-live-picture=<file.png> : Keep a picture of what the panel "
      "shows, and a",
      "\t                            status file beside it (.json), for a web "
      "page. Default: off",
      "\t--led-live-picture-interval=<ms> : At most one new live picture per "
      "interval,",
      "\t                            100..3600000 milliseconds. Default: 2500",
      "\t--led-no-inverse             : Switch if your matrix has inverse "
      "colors off.",
      "\t--led-rgb-sequence        : Switch if your matrix has led colors "
      "swapped (Default: \"RGB\")",
      "\t--led-pwm-lsb-nanoseconds : PWM Nanoseconds for LSB (Default: 200)",
      "\t--led-pwm-dither-bits=<0..2> : Time dithering of lower bits "
      "(Default: 0)",
      "\t--led-hardware-pulse   : Use hardware pin-pulse generation.",
      "\t--led-panel-type=<name>   : Needed to initialize special panels. "
      "Supported: 'FM6126A', 'FM6127'",
      "\t--led-slowdown-gpio=<0..4>: Slowdown GPIO. Needed for faster "
      "Pis/slower panels (Default: 4 (2 on Pi4, 1 other)).",
      "\t--led-no-daemon              : Don't make the process run in the "
      "background as daemon.",
      "\t--led-drop-privs       : Drop privileges from 'root' after "
      "initializing the hardware.",
      "\t--led-drop-priv-user      : Drop privileges to this username or UID "
      "(Default: 'nobody')",
      "\t--led-drop-priv-group     : Drop privileges to this groupname or GID "
      "(Default: '1000')",
  };
  EXPECT_EQ(HelpLines(options, runtime), expected);

  // Forbidden runtime flags are not offered.
  runtime.daemon = -1;
  // Both are set to -1 together, so the user and group lines disappear along with the two
  // switches.
  runtime.drop_privileges = -1;
  const Strings without = HelpLines(options, runtime);
  // Drops the last four expected lines: daemon, drop-privs, drop-priv-user and drop-priv-group.
  // The slowdown line before them remains. This relies on those four staying at the end of the
  // list.
  EXPECT_EQ(without, Strings(expected.begin(), expected.end() - 4));
}

}  // namespace
}  // namespace rgb_matrix
