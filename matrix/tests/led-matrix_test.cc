// The matrix without GPIO: creation checks, frames, settings, swapping and
// pixel mapping on an in-memory matrix.
#include "led-matrix.h"

#include <gtest/gtest.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "framebuffer-internal.h"
#include "pixel-mapper.h"
#include "testing/station-panel.h"

namespace rgb_matrix {
namespace {

using testing_support::StationOptions;

// With do_gpio_init off, CreateFromOptions makes a matrix that has no GPIO behind it.
// drop_privileges is 0 because these tests run in the test process itself, where a changed user
// would stay in force for the tests that follow.
RuntimeOptions InMemory() {
  RuntimeOptions r;
  r.do_gpio_init = false;
  r.drop_privileges = 0;
  return r;
}

// The vector is a copy, so a snapshot taken before a change can be compared with the frame after
// it. len counts bytes, hence the division by the four bytes of a word.
std::vector<uint32_t> Words(FrameCanvas *frame) {
  const char *data;
  size_t len;
  frame->Serialize(&data, &len);
  const uint32_t *w = reinterpret_cast<const uint32_t *>(data);
  return std::vector<uint32_t>(w, w + len / 4);
}

// Relies on a cleared frame serializing to zero words only, so one nonzero word in any plane means
// that some pixel is lit.
bool AnyBitSet(FrameCanvas *frame) {
  for (uint32_t w : Words(frame)) {
    if (w) return true;
  }
  return false;
}

// Two options are wrong at once. The expected text comes from Validate() itself, so the test does
// not fix the wording, only that creation prints all of it followed by one more newline.
TEST(RGBMatrixCreate, InvalidOptionsPrintTheirTextAndYieldNull) {
  RGBMatrix::Options o = StationOptions();
  o.rows = 7;
  o.parallel = 0;
  const RuntimeOptions r = InMemory();
  testing::internal::CaptureStderr();
  RGBMatrix *m = RGBMatrix::CreateFromOptions(o, r);
  const std::string out = testing::internal::GetCapturedStderr();
  EXPECT_EQ(m, nullptr);
  std::string expected;
  o.Validate(&expected);
  EXPECT_EQ(out, expected + "\n");
}

// The cases sit on both sides of each limit: -1 and 0, 5 and 6. An accepted value must also leave
// stderr empty.
TEST(RGBMatrixCreate, SlowdownOutsideZeroToFiveIsRejected) {
  struct Case {
    int slowdown;
    bool accepted;
  } cases[] = {{-1, false}, {0, true}, {5, true}, {6, false}};
  for (const Case &c : cases) {
    RuntimeOptions r = InMemory();
    r.gpio_slowdown = c.slowdown;
    testing::internal::CaptureStderr();
    std::unique_ptr<RGBMatrix> m(
        RGBMatrix::CreateFromOptions(StationOptions(), r));
    const std::string out = testing::internal::GetCapturedStderr();
    EXPECT_EQ(m != nullptr, c.accepted) << c.slowdown;
    EXPECT_EQ(out, c.accepted ? ""
                              : "--led-slowdown-gpio=" +
                                    std::to_string(c.slowdown) +
                                    " is outside usable range\n");
  }
}

// Both the PWM bits (12) and the slowdown (9) are out of range. The comparison is exact, so a
// slowdown message printed as well would fail it. The second newline is the one that creation adds
// after the text of Validate().
TEST(RGBMatrixCreate, OptionsAreCheckedBeforeTheSlowdown) {
  RGBMatrix::Options o = StationOptions();
  o.pwm_bits = 12;
  RuntimeOptions r = InMemory();
  r.gpio_slowdown = 9;
  testing::internal::CaptureStderr();
  EXPECT_EQ(RGBMatrix::CreateFromOptions(o, r), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Invalid range of pwm-bits (1..11 allowed).\n\n");
}

// The sizes also probe the arithmetic of the check. 65536 x 65536 is 2^32, which is 0 in 32 bits;
// 2^30 x 2^30 x 64 rows is 2^66, which is 0 even in 64 bits. A plain product would wrap to a small
// number and let these panels through.
TEST(RGBMatrixCreate, PanelsBeyondAnyRealChainAreRefused) {
  struct Case {
    int cols, chain;
  } cases[] = {{100000, 1000}, {65536, 65536}, {1 << 30, 1 << 30}};
  const RuntimeOptions r = InMemory();
  for (const Case &c : cases) {
    RGBMatrix::Options o = StationOptions();
    o.cols = c.cols;
    o.chain_length = c.chain;
    testing::internal::CaptureStderr();
    EXPECT_EQ(RGBMatrix::CreateFromOptions(o, r), nullptr);
    const std::string out = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, "Panels of 64 x 1 x " + std::to_string(c.cols) + " x " +
                       std::to_string(c.chain) +
                       " pixels (--led-rows x --led-parallel x --led-cols x "
                       "--led-chain) are more than one matrix can drive (at "
                       "most 4194304 in all).\n");
  }
  // A long chain of the station's panels is fine.
  RGBMatrix::Options o = StationOptions();
  // 16 panels of 128 columns and 64 rows are 131072 pixels, far below the limit of 4194304.
  o.chain_length = 16;
  std::unique_ptr<RGBMatrix> m(RGBMatrix::CreateFromOptions(o, r));
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->width(), 16 * 128);
}

// A multiplex mapper divides the panel's rows by its stretch (Stripe,
// Checkered and the last mapper by 2, Kaler2Scan by 4); what is left must
// be an even number of at least 4 rows. A remainder is no error: the
// mappers do not ask that the rows divide evenly.
TEST(RGBMatrixCreate, MultiplexingThatLeavesNoWholePanelIsRefused) {
  // physical_rows is rows divided by the stretch, rounded down. 10 / 2 = 5 is odd and 8 / 4 = 2 is
  // below 4, so both are refused; 18 / 4 gives 4 with the remainder dropped, so it is accepted.
  // name is only compared for refused cases, which is why it may stay empty for an accepted one.
  struct Case {
    int rows, multiplexing;
    const char *name;
    int physical_rows;  // -1: accepted.
  } cases[] = {
      {10, 1, "Stripe", 5},      {14, 2, "Checkered", 7},
      {8, 7, "Kaler2Scan", 2},   {12, 7, "Kaler2Scan", 3},
      {16, 7, "Kaler2Scan", -1}, {18, 7, "Kaler2Scan", -1},
      {8, 1, "Stripe", -1},      {12, 19, "", -1},
      {10, 19, "P10Outdoor32x16QuarterScanMapper", 5},
  };
  const RuntimeOptions r = InMemory();
  for (const Case &c : cases) {
    RGBMatrix::Options o = StationOptions();
    o.rows = c.rows;
    o.cols = 32;
    o.multiplexing = c.multiplexing;
    testing::internal::CaptureStderr();
    std::unique_ptr<RGBMatrix> m(RGBMatrix::CreateFromOptions(o, r));
    const std::string out = testing::internal::GetCapturedStderr();
    if (c.physical_rows < 0) {
      // Rows a mapper's wiring does not define are reported as they are
      // mapped; the matrix is made all the same.
      EXPECT_NE(m, nullptr) << c.rows << " rows, multiplexing " << c.multiplexing;
      // Other messages are allowed here, so only the word that starts the refusal is searched for
      // instead of asking for an empty stderr.
      EXPECT_EQ(out.find("Multiplexing"), std::string::npos) << out;
      continue;
    }
    EXPECT_EQ(m, nullptr) << c.rows << " rows, multiplexing " << c.multiplexing;
    EXPECT_EQ(out, "Multiplexing " + std::to_string(c.multiplexing) + " (" +
                       c.name + ") wires panels of " + std::to_string(c.rows) +
                       " rows (--led-rows) as " +
                       std::to_string(c.physical_rows) +
                       " physical rows; that needs to be an even number of "
                       "at least 4.\n");
  }
}

// Gives each test a new matrix with the station's options and no GPIO. The frames that tests get
// from CreateFrameCanvas() belong to the matrix, so no test deletes them and none may be used
// after matrix_ is reset.
class InMemoryMatrix : public ::testing::Test {
 protected:
  // A failed ASSERT in SetUp() keeps gtest from running the test body, so the tests use matrix_
  // without checking it for null.
  void SetUp() override {
    matrix_.reset(RGBMatrix::CreateFromOptions(StationOptions(), InMemory()));
    ASSERT_NE(matrix_, nullptr);
  }
  std::unique_ptr<RGBMatrix> matrix_;
};

TEST_F(InMemoryMatrix, DrawsWithoutARefresh) {
  EXPECT_EQ(matrix_->width(), 128);
  EXPECT_EQ(matrix_->height(), 64);
  // Without GPIO there is no refresh to start, and the calls below must return at once with an
  // empty result. ~0ull asks for all 64 pins, and still none is granted.
  EXPECT_FALSE(matrix_->StartRefresh());
  EXPECT_EQ(matrix_->AwaitInputChange(10), 0u);
  EXPECT_EQ(matrix_->RequestInputs(~0ull), 0u);
  EXPECT_EQ(matrix_->RequestOutputs(~0ull), 0u);
  matrix_->OutputGPIO(~0ull);

  FrameCanvas *offscreen = matrix_->CreateFrameCanvas();
  // A swap hands back the frame that was on display. Here nothing is displayed, so null comes back
  // for a frame, for a frame with a count of 0 and for NULL alike. A caller that reuses the
  // returned frame has to expect this.
  EXPECT_EQ(matrix_->SwapOnVSync(offscreen), nullptr);
  EXPECT_EQ(matrix_->SwapOnVSync(offscreen, 0), nullptr);
  EXPECT_EQ(matrix_->SwapOnVSync(NULL), nullptr);

  // Drawing on the matrix still lands in its own first frame, not in the
  // frame offered for swapping.
  matrix_->SetPixel(127, 63, 255, 255, 255);
  EXPECT_FALSE(AnyBitSet(offscreen));
  offscreen->SetPixel(0, 0, 255, 0, 0);
  // Clears the matrix's own frame. Had one of the swaps above taken effect, this would wipe the
  // red pixel just set in offscreen.
  matrix_->Clear();
  EXPECT_TRUE(AnyBitSet(offscreen));
}

// PWM bits and luminance correction are read when a frame is created. Later changes on the matrix
// reach new frames only, which is why first and second differ at the end.
TEST_F(InMemoryMatrix, NewFramesTakeTheMatrixSettings) {
  EXPECT_EQ(matrix_->pwmbits(), 1);
  EXPECT_TRUE(matrix_->luminance_correct());
  EXPECT_EQ(matrix_->brightness(), 100);

  FrameCanvas *first = matrix_->CreateFrameCanvas();
  EXPECT_EQ(first->pwmbits(), 1);
  EXPECT_TRUE(first->luminance_correct());
  EXPECT_EQ(first->brightness(), 100);

  // 0 and 12 lie just outside the allowed 1 to 11. A refused value must leave the old one in
  // place.
  for (int bad : {0, 12}) {
    EXPECT_FALSE(matrix_->SetPWMBits(bad));
    EXPECT_EQ(matrix_->pwmbits(), 1);
  }
  EXPECT_TRUE(matrix_->SetPWMBits(7));
  matrix_->set_luminance_correct(false);
  EXPECT_EQ(matrix_->pwmbits(), 7);
  EXPECT_FALSE(matrix_->luminance_correct());
  // Frames that exist keep their own PWM bits and luminance setting.
  EXPECT_EQ(first->pwmbits(), 1);
  EXPECT_TRUE(first->luminance_correct());

  FrameCanvas *second = matrix_->CreateFrameCanvas();
  EXPECT_EQ(second->pwmbits(), 7);
  EXPECT_FALSE(second->luminance_correct());
}

// The matrix returns the value it was given, while frames hold it to 1 to 100: 0 becomes 1 and 250
// becomes 100.
TEST_F(InMemoryMatrix, BrightnessIsStoredAsGivenAndClampedInFrames) {
  FrameCanvas *frame = matrix_->CreateFrameCanvas();
  struct Case {
    uint8_t set, stored, in_frames;
  } cases[] = {{0, 0, 1}, {1, 1, 1}, {57, 57, 57}, {100, 100, 100},
               {250, 250, 100}};
  for (const Case &c : cases) {
    matrix_->SetBrightness(c.set);
    EXPECT_EQ(matrix_->brightness(), c.stored);
    // frame was created before the loop, so brightness, unlike the PWM bits, also reaches frames
    // that exist. The cast to int makes gtest print a number, since a uint8_t would be printed as
    // a character.
    EXPECT_EQ(frame->brightness(), c.in_frames) << int(c.set);
    EXPECT_EQ(matrix_->CreateFrameCanvas()->brightness(), c.in_frames);
  }
  frame->SetBrightness(0);
  EXPECT_EQ(frame->brightness(), 1);
  frame->SetBrightness(101);
  EXPECT_EQ(frame->brightness(), 100);
}

// Brightness is applied while a colour is written, not while it is shown. Lowering it leaves the
// stored words alone; writing the same grey again at 50 percent falls below what a single PWM bit
// can show, and the pixel goes dark.
TEST_F(InMemoryMatrix, SettingsActOnColoursWrittenAfterwards) {
  FrameCanvas *frame = matrix_->CreateFrameCanvas();
  frame->SetPixel(0, 0, 200, 200, 200);  // lit with one PWM bit
  const std::vector<uint32_t> lit = Words(frame);
  frame->SetBrightness(50);
  EXPECT_EQ(Words(frame), lit);
  frame->SetPixel(0, 0, 200, 200, 200);
  EXPECT_FALSE(AnyBitSet(frame));
}

TEST_F(InMemoryMatrix, FramesCopyAndDeserializeEachOther) {
  FrameCanvas *a = matrix_->CreateFrameCanvas();
  FrameCanvas *b = matrix_->CreateFrameCanvas();
  Color block[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
  a->SetPixels(10, 10, 2, 2, block);
  b->CopyFrom(*a);
  EXPECT_EQ(Words(b), Words(a));

  const char *data;
  size_t len;
  a->Serialize(&data, &len);
  // 64 rows are stored as 32 pairs, each with 11 planes of 128 columns and 4 bytes per word:
  // 180224 bytes. All planes are stored although this matrix shows just one PWM bit.
  EXPECT_EQ(len, 32u * 11 * 128 * 4);
  std::string copy(data, len);
  b->Clear();
  // One byte short is refused, and b must stay as Clear() left it, so a failed call does not leave
  // half a picture.
  EXPECT_FALSE(b->Deserialize(copy.data(), len - 1));
  EXPECT_FALSE(AnyBitSet(b));
  EXPECT_TRUE(b->Deserialize(copy.data(), len));
  EXPECT_EQ(Words(b), Words(a));
}

TEST(RGBMatrixFrames, WarnsAtTheFiveHundredthFrameThenEveryFiveHundred) {
  // With 8 x 16 pixels a frame takes 4 x 11 x 16 x 4 = 2816 bytes. The thousand frames of this
  // test then need under 3 MB, against some 180 MB at the station's size.
  RGBMatrix::Options o;  // small frames
  o.rows = 8;
  o.cols = 16;
  std::unique_ptr<RGBMatrix> m(RGBMatrix::CreateFromOptions(o, InMemory()));
  ASSERT_NE(m, nullptr);
  // The matrix's own frame counts: the 499th call makes the 500th frame.
  testing::internal::CaptureStderr();
  for (int i = 1; i <= 498; ++i) m->CreateFrameCanvas();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  testing::internal::CaptureStderr();
  m->CreateFrameCanvas();
  const std::string warning = testing::internal::GetCapturedStderr();
  // rfind() with position 0 can only match at the start, so this is a test for a prefix. The
  // remainder of the text is checked loosely, by one word and the closing newline.
  EXPECT_EQ(warning.rfind(
                "CreateFrameCanvas() called 500 times; Usually you only want "
                "to call it once (or at most a few times) for "
                "double-buffering. These frames will not be freed until the "
                "end of the program.\nTypical reasons: \n  * Accidentally "
                "called CreateFrameCanvas() inside your inner loop (move "
                "outside the loop. Create offscreen-canvas once, then re-use. "
                "See SwapOnVSync() examples).\n  * ",
                0),
            0u)
      << warning;
  EXPECT_NE(warning.find("StreamWriter"), std::string::npos);
  EXPECT_EQ(warning.back(), '\n');

  testing::internal::CaptureStderr();
  // These 499 calls bring the count from 500 to 999 and must be silent. The next one makes the
  // 1000th frame and prints the short form of the message.
  for (int i = 501; i <= 999; ++i) m->CreateFrameCanvas();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  testing::internal::CaptureStderr();
  m->CreateFrameCanvas();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "FYI: CreateFrameCanvas() now called 1000 times.\n");
}

// Shows the left half of the panel, mirrored; refuses odd widths.
class HalfMirror : public PixelMapper {
 public:
  const char *GetName() const override { return "half-mirror"; }
  bool GetSizeMapping(int w, int h, int *vw, int *vh) const override {
    // Returning false makes ApplyPixelMapper() fail and leaves the old map in use.
    if (w % 2) return false;
    *vw = w / 2;
    *vh = h;
    return true;
  }
  // w is the width before mapping, not the visible one. With w = 128, visible x = 0 lands on
  // column 63 and x = 63 on column 0; columns 64 to 127 are never reached.
  void MapVisibleToMatrix(int w, int, int x, int y, int *mx,
                          int *my) const override {
    *mx = w / 2 - 1 - x;
    *my = y;
  }
};

// Maps one visible column outside the panel.
class OffPanel : public PixelMapper {
 public:
  const char *GetName() const override { return "off-panel"; }
  bool GetSizeMapping(int w, int h, int *vw, int *vh) const override {
    *vw = w;
    *vh = h;
    return true;
  }
  // Column 0 goes to w, one past the last column, and the other columns stay where they are. The
  // size is unchanged, so the fault shows up only when single positions are mapped.
  void MapVisibleToMatrix(int w, int, int x, int y, int *mx,
                          int *my) const override {
    *mx = x == 0 ? w : x;
    *my = y;
  }
};

// One call on the matrix must change the size of the matrix, of a frame made earlier and of one
// made later. The loop goes through Canvas, the base they share.
TEST_F(InMemoryMatrix, PixelMapperChangesTheGeometryOfEveryFrame) {
  FrameCanvas *before = matrix_->CreateFrameCanvas();
  HalfMirror mirror;
  EXPECT_TRUE(matrix_->ApplyPixelMapper(&mirror));
  FrameCanvas *after = matrix_->CreateFrameCanvas();
  for (Canvas *c : std::vector<Canvas *>{matrix_.get(), before, after}) {
    EXPECT_EQ(c->width(), 64);
    EXPECT_EQ(c->height(), 64);
  }
  // A null mapper counts as success and changes nothing.
  EXPECT_TRUE(matrix_->ApplyPixelMapper(NULL));
  EXPECT_EQ(matrix_->width(), 64);

  // Visible (0, 5) is panel (63, 5): the same words as a frame without map.
  after->SetPixel(0, 5, 255, 255, 255);
  after->SetPixel(64, 5, 255, 255, 255);  // outside the visible width
  // A second matrix without a mapper supplies the expected words. Because whole frames are
  // compared, a pixel wrongly written for x = 64 would show up as well.
  std::unique_ptr<RGBMatrix> plain(
      RGBMatrix::CreateFromOptions(StationOptions(), InMemory()));
  FrameCanvas *reference = plain->CreateFrameCanvas();
  reference->SetPixel(63, 5, 255, 255, 255);
  EXPECT_EQ(Words(after), Words(reference));

  // Mappers stack: the next one works on the mapped size.
  EXPECT_TRUE(matrix_->ApplyPixelMapper(&mirror));
  EXPECT_EQ(matrix_->width(), 32);
}

TEST(RGBMatrixMapping, RefusedMappingKeepsTheOldMap) {
  RGBMatrix::Options o = StationOptions();
  o.cols = 17;  // odd: the mirror refuses
  std::unique_ptr<RGBMatrix> m(RGBMatrix::CreateFromOptions(o, InMemory()));
  ASSERT_NE(m, nullptr);
  HalfMirror mirror;
  EXPECT_FALSE(m->ApplyPixelMapper(&mirror));
  EXPECT_EQ(m->width(), 17);
}

TEST_F(InMemoryMatrix, PositionsOutsideTheOldMapAreReportedAndUnmapped) {
  OffPanel off;
  testing::internal::CaptureStderr();
  EXPECT_TRUE(matrix_->ApplyPixelMapper(&off));
  const std::string out = testing::internal::GetCapturedStderr();
  // One line is expected for each of the 64 rows, from the top down, and ApplyPixelMapper() still
  // returns true. Only the bad positions lose their mapping: drawing at x = 0 does nothing, while
  // x = 1 works as before.
  std::string expected;
  for (int y = 0; y < 64; ++y) {
    expected += "Error in PixelMapper: (0, " + std::to_string(y) +
                ") -> (128, " + std::to_string(y) + ") [range: 128x64]\n";
  }
  EXPECT_EQ(out, expected);
  FrameCanvas *frame = matrix_->CreateFrameCanvas();
  frame->SetPixel(0, 10, 255, 255, 255);
  EXPECT_FALSE(AnyBitSet(frame));
  frame->SetPixel(1, 10, 255, 255, 255);
  EXPECT_TRUE(AnyBitSet(frame));
}

// A parameter with no name in front of the colon is reported and skipped. The matrix is still
// made, with its width unchanged.
TEST(RGBMatrixMapping, StrayParameterWithoutMapperName) {
  RGBMatrix::Options o = StationOptions();
  o.pixel_mapper_config = ":90";
  const RuntimeOptions r = InMemory();
  testing::internal::CaptureStderr();
  std::unique_ptr<RGBMatrix> m(RGBMatrix::CreateFromOptions(o, r));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Stray parameter ':90' without mapper name ?\n");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->width(), 128);

  // Empty segments are skipped silently.
  o.pixel_mapper_config = ";;:;";
  testing::internal::CaptureStderr();
  // The new matrix is created before reset() deletes the old one, so for a moment both exist.
  m.reset(RGBMatrix::CreateFromOptions(o, r));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(m->width(), 128);
}

}  // namespace
}  // namespace rgb_matrix
