// Pixel mappers, multiplex mappers and flags as a matrix uses them.
#include <gtest/gtest.h>
#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "led-matrix.h"
#include "pixel-mapper.h"

namespace rgb_matrix {
namespace {

using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;

// Board detection reports an unknown board once per process: let it do so
// before any test captures stderr.
class BoardDetected : public ::testing::Environment {
 public:
  // Constructing the record is what triggers the detection; the object itself is dropped at once.
  void SetUp() override { RuntimeOptions detect; }
};
// Runs during static initialization, so the environment is registered before main() starts the
// tests. GoogleTest takes ownership of the object, so nothing here deletes it.
const ::testing::Environment *const board_detected =
    ::testing::AddGlobalTestEnvironment(new BoardDetected);

// An in-memory matrix that keeps the test process's privileges.
RuntimeOptions InMemory() {
  RuntimeOptions r;
  r.do_gpio_init = false;
  r.drop_privileges = 0;
  return r;
}

// Matrices under test and plain reference matrices both get their options here, so they differ
// just in what a test changes afterwards. Comparing frames word for word relies on that.
RGBMatrix::Options Panels(int cols, int rows, int chain) {
  RGBMatrix::Options o;
  o.cols = cols;
  o.rows = rows;
  o.chain_length = chain;
  o.pwm_bits = 1;
  return o;
}

// Copies the serialized buffer, so the result stays valid after the frame and its matrix are gone,
// as OnePixel() needs. Serialize() reports bytes, hence the division by 4 to get the number of
// 32-bit words.
std::vector<uint32_t> Words(const FrameCanvas *frame) {
  const char *data;
  size_t len;
  frame->Serialize(&data, &len);
  const uint32_t *w = reinterpret_cast<const uint32_t *>(data);
  return std::vector<uint32_t>(w, w + len / 4);
}

// The bit planes of a frame that shows one white pixel at (x, y) of the
// matrix made from these options.
std::vector<uint32_t> OnePixel(const RGBMatrix::Options &options, int x,
                               int y) {
  std::unique_ptr<RGBMatrix> m(
      RGBMatrix::CreateFromOptions(options, InMemory()));
  // A fatal ASSERT is not possible here, because those macros return void and this function
  // returns a value.
  EXPECT_NE(m, nullptr);
  FrameCanvas *frame = m->CreateFrameCanvas();
  frame->SetPixel(x, y, 255, 255, 255);
  return Words(frame);
}

// Each case draws one pixel through the mappers and expects the same bit planes as an unmapped
// matrix with that pixel at the panel position. Later mappers work on the canvas left by earlier
// ones: U-mapper makes 256 x 32 into 128 x 64, then Rotate:90 gives 64 x 128. With
// "Rotate:90;;Mirror:V" the empty entry is skipped silently; visible (1, 0) is mirrored to (1,
// 255), which the rotation puts at (0, 1). A faulty entry is reported and passed over while the
// others still apply.
TEST(NamedPixelMappers, ConfigurationsOnAMatrix) {
  struct Case {
    const char *config;
    int width, height;
    int x, y;              // A visible pixel ...
    int panel_x, panel_y;  // ... and where it lights the unmapped chain.
    const char *messages;
  };
  // Four 64 x 32 panels in one chain: 256 x 32 unmapped.
  const Case kCases[] = {
      {"U-mapper;Rotate:90", 64, 128, 0, 0, 255, 0, ""},
      {"U-mapper;Rotate:90", 64, 128, 63, 127, 127, 0, ""},
      {"Rotate:90;;Mirror:V", 32, 256, 1, 0, 0, 1, ""},
      {"ROTATE:180", 256, 32, 0, 0, 255, 31, ""},
      {"Nonsense;Rotate:90", 32, 256, 0, 0, 255, 0,
       "Nonsense: no such mapper\n"},
      {"Rotate:45;Mirror", 256, 32, 0, 0, 255, 0,
       "Rotation needs to be multiple of 90 degrees\n"},
      {":90;V-mapper:Z", 64, 128, 0, 64, 128, 0,
       "Stray parameter ':90' without mapper name ?\n"},
  };
  const RGBMatrix::Options plain = Panels(64, 32, 4);
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.config);
    // A fresh copy for each case leaves plain without mappers, as the reference needs.
    RGBMatrix::Options options = plain;
    options.pixel_mapper_config = c.config;
    CaptureStderr();
    std::unique_ptr<RGBMatrix> m(
        RGBMatrix::CreateFromOptions(options, InMemory()));
    EXPECT_EQ(GetCapturedStderr(), c.messages);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->width(), c.width);
    EXPECT_EQ(m->height(), c.height);
    FrameCanvas *frame = m->CreateFrameCanvas();
    frame->SetPixel(c.x, c.y, 255, 255, 255);
    EXPECT_EQ(Words(frame), OnePixel(plain, c.panel_x, c.panel_y));
  }
}

// "U-mapper;U-mapper;..." halves the width and doubles the height each time;
// once nothing is left of the width the mapping is refused and the matrix
// keeps the last usable map.
TEST(NamedPixelMappers, RunawayFoldingIsRefused) {
  RGBMatrix::Options options = Panels(64, 32, 4);
  std::string config = "U-mapper";
  for (int i = 0; i < 40; ++i) config += ";U-mapper";
  // The options hold just the pointer, so config must stay alive and unchanged until the matrix
  // has been created.
  options.pixel_mapper_config = config.c_str();
  CaptureStderr();
  std::unique_ptr<RGBMatrix> m(
      RGBMatrix::CreateFromOptions(options, InMemory()));
  const std::string messages = GetCapturedStderr();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->width(), 32);
  EXPECT_EQ(m->height(), 256);
  const std::string refusal =
      "U-mapper: a visible canvas of 0x512 is not usable (1 to 4194304 "
      "pixels); keeping 32x256\n";
  EXPECT_EQ(messages.substr(0, refusal.size()), refusal);
  // Of the 41 folds three succeed: 128 x 64, 64 x 128, 32 x 256. The remaining 38 each start from
  // the kept 32 x 256 and are refused with the same text, so the output must be a whole number of
  // copies of it.
  EXPECT_EQ(messages.size() % refusal.size(), 0u);
  FrameCanvas *frame = m->CreateFrameCanvas();
  frame->SetPixel(31, 255, 255, 255, 255);
  // Three folds bring the bottom-right corner to the last panel's first LED.
  EXPECT_EQ(Words(frame), OnePixel(Panels(64, 32, 4), 192, 0));
}

// Offers twice the height of what it maps onto, each row shown twice.
class DoubleHeight : public PixelMapper {
 public:
  const char *GetName() const override { return "double-height"; }
  // Accepts whatever size it is given, which leaves it to the matrix to refuse a canvas that has
  // grown too large.
  bool GetSizeMapping(int w, int h, int *vw, int *vh) const override {
    *vw = w;
    *vh = 2 * h;
    return true;
  }
  // Visible rows 2k and 2k + 1 both land on row k, for example 6 and 7 on row 3. As y is below 2 *
  // h, the result stays below h.
  void MapVisibleToMatrix(int, int, int x, int y, int *mx,
                          int *my) const override {
    *mx = x;
    *my = y / 2;
  }
};

TEST(NamedPixelMappers, CanvasLargerThanTheBoundIsRefused) {
  std::unique_ptr<RGBMatrix> m(
      RGBMatrix::CreateFromOptions(Panels(64, 32, 2), InMemory()));
  ASSERT_NE(m, nullptr);
  DoubleHeight stretch;
  // 128 x 32 doubled ten times is 128 x 32768: exactly the bound.
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(m->ApplyPixelMapper(&stretch));
  EXPECT_EQ(m->height(), 32768);
  CaptureStderr();
  // The eleventh doubling asks for 128 x 65536, or 8388608 pixels. A refusal must leave the
  // previous mapping in force, so the height is checked again afterwards.
  EXPECT_FALSE(m->ApplyPixelMapper(&stretch));
  EXPECT_EQ(GetCapturedStderr(),
            "double-height: a visible canvas of 128x65536 is not usable (1 to "
            "4194304 pixels); keeping 128x32768\n");
  EXPECT_EQ(m->height(), 32768);
}

// The reference is an unmultiplexed matrix with the edited panel size, so the planes match just
// when both the size edit and the pixel mapping are right. Stripe on 16 rows uses stripes of 4:
// row 12 is in the fourth stripe, which goes to the left half and the lower four rows, so (0, 12)
// becomes (0, 4).
TEST(MultiplexedMatrix, PanelGeometryIsEditedAndMapped) {
  struct Case {
    int multiplexing;
    int cols, rows;
    int physical_cols, physical_rows;  // The edited panel.
    int x, y, panel_x, panel_y;
  };
  const Case kCases[] = {
      {1, 32, 16, 64, 8, 0, 0, 32, 0},     // Stripe
      {1, 32, 16, 64, 8, 0, 12, 0, 4},     // Stripe
      {4, 32, 16, 64, 8, 0, 4, 8, 0},      // ZStripe
      {19, 32, 16, 128, 8, 0, 16, 24, 4},  // quarter scan: 32 x 32 visible
  };
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.multiplexing);
    RGBMatrix::Options options = Panels(c.cols, c.rows, 1);
    options.multiplexing = c.multiplexing;
    std::unique_ptr<RGBMatrix> m(
        RGBMatrix::CreateFromOptions(options, InMemory()));
    ASSERT_NE(m, nullptr);
    // Compares areas because the visible shape differs from the physical one: 32 x 16 and 64 x 8
    // both hold 512 pixels, and the quarter scan case has 32 x 32 = 128 x 8 = 1024.
    EXPECT_EQ(m->width() * m->height(), c.physical_cols * c.physical_rows);
    FrameCanvas *frame = m->CreateFrameCanvas();
    frame->SetPixel(c.x, c.y, 255, 255, 255);
    EXPECT_EQ(Words(frame),
              OnePixel(Panels(c.physical_cols, c.physical_rows, 1), c.panel_x,
                       c.panel_y));
  }
}

TEST(MultiplexedMatrix, NamedMappersApplyAfterTheMultiplexMapper) {
  RGBMatrix::Options options = Panels(32, 16, 1);
  options.multiplexing = 1;  // Stripe: 64 x 8 physically, 32 x 16 visible.
  options.pixel_mapper_config = "Rotate:90";
  std::unique_ptr<RGBMatrix> m(
      RGBMatrix::CreateFromOptions(options, InMemory()));
  ASSERT_NE(m, nullptr);
  // These sizes show the order: turning the 32 x 16 canvas gives 16 x 32, whereas turning the 64 x
  // 8 panel would give 8 x 64.
  EXPECT_EQ(m->width(), 16);
  EXPECT_EQ(m->height(), 32);
  FrameCanvas *frame = m->CreateFrameCanvas();
  frame->SetPixel(0, 0, 255, 255, 255);  // Stripe-visible (31, 0).
  // Row 0 is in a top stripe, which Stripe moves to the right half: 31 + 32 = 63.
  EXPECT_EQ(Words(frame), OnePixel(Panels(64, 8, 1), 63, 0));
}

// Rows the coreman wiring lacks on a 16-row panel stay dark, each named once.
TEST(MultiplexedMatrix, UnwiredRowsAreReportedAndLeftUnmapped) {
  RGBMatrix::Options options = Panels(32, 16, 1);
  options.multiplexing = 6;
  CaptureStderr();
  std::unique_ptr<RGBMatrix> m(
      RGBMatrix::CreateFromOptions(options, InMemory()));
  const std::string messages = GetCapturedStderr();
  ASSERT_NE(m, nullptr);
  std::string expected;
  // The loops run row by row and then by column because the text is compared in full, including
  // the order of its 128 messages.
  for (int y = 4; y < 8; ++y) {
    for (int x = 0; x < 32; ++x) {
      // Each 16-column half of the panel starts 32 columns further on: x = 20 gives 1 * 32 + 4 =
      // 36.
      const int panel_x = (x / 16) * 32 + x % 16;
      expected += "Error in PixelMapper: (" + std::to_string(x) + ", " +
                  std::to_string(y) + ") -> (" + std::to_string(panel_x) +
                  ", -1) [range: 64x8]\n";
    }
  }
  EXPECT_EQ(messages, expected);
  FrameCanvas *frame = m->CreateFrameCanvas();
  frame->SetPixel(3, 5, 255, 255, 255);
  EXPECT_EQ(Words(frame), std::vector<uint32_t>(Words(frame).size(), 0));
}

// Holds the argument vector, both option records and the captured output as members, so they
// outlive Create() and a test can look at them after the call.
class FromFlags : public ::testing::Test {
 protected:
  // The caller owns the returned matrix. Assigning args_ anew allows repeated calls within a test,
  // but options_ and runtime_ keep what an earlier call left in them.
  RGBMatrix *Create(std::vector<const char *> args) {
    args_ = {"program"};
    args_.insert(args_.end(), args.begin(), args.end());
    argc_ = static_cast<int>(args_.size());
    argv_ = const_cast<char **>(args_.data());
    CaptureStderr();
    RGBMatrix *m =
        RGBMatrix::CreateFromFlags(&argc_, &argv_, &options_, &runtime_);
    messages_ = GetCapturedStderr();
    return m;
  }
  // Valid after Create(), which sets argc_ and argv_ and lets the parser change them.
  std::vector<std::string> rest() const {
    return std::vector<std::string>(argv_ + 1, argv_ + argc_);
  }

  RGBMatrix::Options options_ = Panels(32, 32, 1);
  RuntimeOptions runtime_ = InMemory();
  std::vector<const char *> args_;
  int argc_ = 0;
  char **argv_ = NULL;
  std::string messages_;
};

TEST_F(FromFlags, FlagsOverrideTheProgramsChoices) {
  // The flags turn the fixture's single 32 x 32 panel into two of 64 x 16, a 128 x 16 chain that
  // the rotation shows as 16 x 128. The file name stays although flags surround it.
  std::unique_ptr<RGBMatrix> m(
      Create({"--led-rows=16", "--led-cols", "64", "image.png", "--led-chain=2",
              "--led-pixel-mapper=Rotate:90", "--led-brightness=40"}));
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(messages_, "");
  EXPECT_EQ(m->width(), 16);
  EXPECT_EQ(m->height(), 128);
  EXPECT_EQ(m->brightness(), 40);
  EXPECT_EQ(rest(), std::vector<std::string>{"image.png"});
}

TEST_F(FromFlags, HelpBadFlagsAndBadValuesGiveNoMatrix) {
  struct Case {
    std::vector<const char *> args;
    const char *messages;
  };
  const Case kCases[] = {
      {{"--led-rows=16", "--led-help"}, ""},
      {{"--led-rows=sixteen"},
       "Couldn't parse parameter --led-rows=sixteen (Expected decimal number "
       "but 'sixteen' looks funny)\n"},
      {{"--led-rows=7"},
       "Invalid number or rows per panel (--led-rows). Should be in range of "
       "[8..64] and divisible by 2.\n\n"},
      {{"--led-slowdown-gpio=6"},
       "--led-slowdown-gpio=6 is outside usable "
       "range\n"},
  };
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.args[0]);
    // Create() parses into the shared record, so without this reset the rows of one case would
    // carry over into the next.
    options_ = Panels(32, 32, 1);
    EXPECT_EQ(Create(c.args), nullptr);
    EXPECT_EQ(messages_, c.messages);
  }
  // The help request leaves every argument in place.
  Create({"--led-rows=16", "--led-help"});
  // The extra parentheses keep the commas of the braced list from splitting the macro's arguments.
  EXPECT_EQ(rest(), (std::vector<std::string>{"--led-rows=16", "--led-help"}));
}

}  // namespace
}  // namespace rgb_matrix
