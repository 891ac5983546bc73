// What the C drawing functions put into a frame: the same bit planes as the
// library's own calls with the same arguments; and a frame drawn and swapped
// through the C interface on the emulated board is what the panel shows.
// Linked with c-binding-object.o. A LedCanvas handle is the FrameCanvas.
#include "led-matrix-c.h"

#include <gtest/gtest.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "emulator/emulated-board.h"
#include "graphics.h"
#include "led-matrix.h"
#include "testing/emulated-matrix.h"
#include "testing/in-memory-matrix.h"
#include "testing/test-board.h"

namespace rgb_matrix {
namespace {

using testing_support::InMemoryMatrix;

using testing_support::TestBoard;

// Takes a snapshot of the frame's serialised bit planes. Copying them into a string lets a test
// compare a frame with an earlier state of itself after more has been drawn, and passing the
// length keeps zero bytes from ending the copy early.
std::string Bytes(const FrameCanvas *frame) {
  const char *data;
  size_t len;
  frame->Serialize(&data, &len);
  return std::string(data, len);
}

// With STATION_BUILD_DIR unset, the path is taken relative to the working directory.
std::string StationFont() {
  const char *build = getenv("STATION_BUILD_DIR");
  return std::string(build ? build : ".") + "/matrix/fonts/6x9.bdf";
}

// One drawing, written once for each interface. Both functions return an int that the test
// compares, so a call without a result of its own is paired with a 0 on the other side.
struct DrawCase {
  const char *name;
  // Through the C interface, on the handle of the frame.
  std::function<int(LedCanvas *, LedFont *)> through_c;
  // The library's own call that it stands for.
  std::function<int(FrameCanvas *, const Font &)> library;
};

// Googletest finds this by argument-dependent lookup and prints the case's name in failure
// messages instead of a dump of the struct's bytes.
void PrintTo(const DrawCase &c, std::ostream *os) { *os << c.name; }

// Gives each case its own matrix and a font loaded through the C interface. That one font object
// serves both sides, so a difference between the frames comes from the drawing calls.
class CDrawingTest : public ::testing::TestWithParam<DrawCase> {
 protected:
  void SetUp() override {
    // Rows come first, then columns: the frames are 128 wide and 64 high, with (127, 63) as the
    // last pixel.
    matrix_.reset(InMemoryMatrix(64, 128));
    ASSERT_NE(matrix_, nullptr);
    font_ = load_font(StationFont().c_str());
    // Reading the height back shows that the font file was really loaded; a failure prints the
    // path that was tried.
    ASSERT_EQ(height_font(font_), 9) << StationFont();
  }
  void TearDown() override { delete_font(font_); }

  std::unique_ptr<RGBMatrix> matrix_;
  LedFont *font_ = nullptr;
};

// Draws the same thing on two frames of one matrix, once through each interface, then compares
// results and bytes. Both frames start from the same fill, so one snapshot serves as the
// background of both.
TEST_P(CDrawingTest, DrawsWhatTheLibraryDraws) {
  FrameCanvas *via_c = matrix_->CreateFrameCanvas();
  FrameCanvas *direct = matrix_->CreateFrameCanvas();
  // A background that the clearing cases have something to remove from.
  via_c->Fill(0, 30, 60);
  direct->Fill(0, 30, 60);
  const std::string background = Bytes(direct);

  const int c_result =
      GetParam().through_c(reinterpret_cast<LedCanvas *>(via_c), font_);
  const int result =
      GetParam().library(direct, *reinterpret_cast<const Font *>(font_));
  EXPECT_EQ(c_result, result);
  EXPECT_EQ(Bytes(via_c), Bytes(direct));
  // Two untouched frames would also be equal, so a case must change the background to count.
  EXPECT_NE(Bytes(via_c), background) << "nothing drawn, nothing compared";
}

// Two rows of three RGB pixels: red, green, blue, then (9, 99, 199), white, (128, 0, 64). Most of
// them differ in red and blue, so a wrong byte order shows up in the frame.
const uint8_t kImage[2 * 3 * 3] = {255, 0,  0,   0,   255, 0,   0,   0, 255,
                                   9,   99, 199, 255, 255, 255, 128, 0, 64};

const Color kBlock[6] = {Color(255, 0, 0),   Color(0, 255, 0),
                         Color(0, 0, 255),   Color(1, 2, 3),
                         Color(200, 100, 0), Color(255, 255, 255)};

INSTANTIATE_TEST_SUITE_P(
    Functions, CDrawingTest,
    ::testing::Values(
        DrawCase{"SetPixel",
                 [](LedCanvas *c, LedFont *) {
                   led_canvas_set_pixel(c, 127, 63, 10, 20, 30);
                   return 0;
                 },
                 [](FrameCanvas *f, const Font &) {
                   f->SetPixel(127, 63, 10, 20, 30);
                   return 0;
                 }},
        DrawCase{"SetPixels",
                 [](LedCanvas *c, LedFont *) {
                   ::Color colors[6];
                   // Inside this namespace a bare Color is the C++ class, so the C struct needs
                   // the leading colons. The memcpy relies on both types having the same layout.
                   memcpy(colors, kBlock, sizeof(colors));
                   // Three columns from x = 126 cover 126, 127 and 128. The last lies off the
                   // frame and has to be dropped.
                   led_canvas_set_pixels(c, 126, 10, 3, 2, colors);
                   return 0;
                 },
                 [](FrameCanvas *f, const Font &) {
                   Color colors[6];
                   memcpy(colors, kBlock, sizeof(colors));
                   f->SetPixels(126, 10, 3, 2, colors);
                   return 0;
                 }},
        DrawCase{"Fill",
                 [](LedCanvas *c, LedFont *) {
                   led_canvas_fill(c, 255, 128, 1);
                   return 0;
                 },
                 [](FrameCanvas *f, const Font &) {
                   f->Fill(255, 128, 1);
                   return 0;
                 }},
        DrawCase{"ClearThenPixel",
                 [](LedCanvas *c, LedFont *) {
                   // A clear that did nothing would leave the test's 0, 30, 60 fill around the
                   // white pixel and so differ from the library's frame.
                   led_canvas_clear(c);
                   led_canvas_set_pixel(c, 0, 0, 255, 255, 255);
                   return 0;
                 },
                 [](FrameCanvas *f, const Font &) {
                   f->Clear();
                   f->SetPixel(0, 0, 255, 255, 255);
                   return 0;
                 }},
        DrawCase{"ImageRgb",
                 [](LedCanvas *c, LedFont *) {
                   // At x = -1 the image's first column is cut off and its other two land on
                   // columns 0 and 1; the rows fill 62 and 63.
                   set_image(c, -1, 62, kImage, sizeof(kImage), 3, 2, 0);
                   return 0;
                 },
                 [](FrameCanvas *f, const Font &) {
                   // 0 only when the library drew the image.
                   return SetImage(f, -1, 62, kImage, sizeof(kImage), 3, 2,
                                   false) -
                          1;
                 }},
        DrawCase{
            "ImageBgrFromAnyNonZeroChar",
            [](LedCanvas *c, LedFont *) {
              // The last argument is a flag, not a letter code: any non-zero value selects BGR.
              // The first pixel's bytes 255, 0, 0 then mean blue instead of red.
              set_image(c, 5, 5, kImage, sizeof(kImage), 3, 2, 'B');
              return 0;
            },
            [](FrameCanvas *f, const Font &) {
              // True minus 1 gives the 0 that the C side returns; a refused image would give -1
              // and fail the comparison.
              return SetImage(f, 5, 5, kImage, sizeof(kImage), 3, 2, true) - 1;
            }},
        DrawCase{"Text",
                 [](LedCanvas *c, LedFont *font) {
                   // The returned advance is compared as well as the pixels. In the literal, the
                   // escape for the second byte of the micro sign ends at the g, which is no hex
                   // digit; a letter from a to f there would become part of the escape.
                   return draw_text(c, font, 2, 7, 255, 200, 0,
                                    "PM2.5 \xc2\xb5g", -1);
                 },
                 [](FrameCanvas *f, const Font &font) {
                   return DrawText(f, font, 2, 7, Color(255, 200, 0), nullptr,
                                   "PM2.5 \xc2\xb5g", -1);
                 }},
        DrawCase{"VerticalText",
                 [](LedCanvas *c, LedFont *font) {
                   return vertical_draw_text(c, font, 120, 7, 0, 255, 0,
                                             "CO\xe2\x82\x82", 2);
                 },
                 [](FrameCanvas *f, const Font &font) {
                   return VerticalDrawText(f, font, 120, 7, Color(0, 255, 0),
                                           nullptr, "CO\xe2\x82\x82", 2);
                 }},
        DrawCase{"TextWithBackground",
                 [](LedCanvas *c, LedFont *font) {
                   // The C call takes the background as three more numbers after the text colour,
                   // where the library takes a pointer to a Color.
                   return draw_text_with_background(c, font, 2, 20, 255, 200,
                                                    0, 9, 8, 7, "AQ 42", 1);
                 },
                 [](FrameCanvas *f, const Font &font) {
                   const Color background(9, 8, 7);
                   return DrawText(f, font, 2, 20, Color(255, 200, 0),
                                   &background, "AQ 42", 1);
                 }},
        DrawCase{"VerticalTextWithBackground",
                 [](LedCanvas *c, LedFont *font) {
                   return vertical_draw_text_with_background(
                       c, font, 100, 7, 0, 255, 0, 200, 0, 200, "PM", -1);
                 },
                 [](FrameCanvas *f, const Font &font) {
                   const Color background(200, 0, 200);
                   return VerticalDrawText(f, font, 100, 7, Color(0, 255, 0),
                                           &background, "PM", -1);
                 }},
        DrawCase{"OutlineFontText",
                 [](LedCanvas *c, LedFont *font) {
                   // The outline font is a separate object that the caller has to delete once the
                   // text is drawn; the font it was made from still belongs to the fixture.
                   LedFont *outline = create_outline_font(font);
                   const int advance =
                       draw_text(c, outline, 10, 30, 255, 0, 0, "BON", 0);
                   delete_font(outline);
                   return advance;
                 },
                 [](FrameCanvas *f, const Font &font) {
                   std::unique_ptr<Font> outline(font.CreateOutlineFont());
                   return DrawText(f, *outline, 10, 30, Color(255, 0, 0),
                                   nullptr, "BON", 0);
                 }},
        DrawCase{"Circle",
                 [](LedCanvas *c, LedFont *) {
                   // Radius 40 around row 32 spans rows -8 to 72, so the circle is cut at the top
                   // and bottom, while columns 24 to 104 all fit.
                   draw_circle(c, 64, 32, 40, 0, 0, 255);
                   return 0;
                 },
                 [](FrameCanvas *f, const Font &) {
                   DrawCircle(f, 64, 32, 40, Color(0, 0, 255));
                   return 0;
                 }},
        DrawCase{"Line",
                 [](LedCanvas *c, LedFont *) {
                   // Both ends lie outside the 128 x 64 frame, so the two sides must agree on
                   // where the line enters and leaves it.
                   draw_line(c, -5, 70, 130, 3, 255, 255, 255);
                   return 0;
                 },
                 [](FrameCanvas *f, const Font &) {
                   DrawLine(f, -5, 70, 130, 3, Color(255, 255, 255));
                   return 0;
                 }}),
    [](const ::testing::TestParamInfo<DrawCase> &info) {
      // Googletest requires these names to be unique and made of letters and digits, which is why
      // the cases are named without spaces or dashes.
      return std::string(info.param.name);
    });

// The C interface at the edges of its arguments.
class CEdgesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    matrix_.reset(InMemoryMatrix(64, 128));
    ASSERT_NE(matrix_, nullptr);
  }
  // The handle is borrowed: matrix_ stays the owner, so a test must not pass it to
  // led_matrix_delete.
  RGBLedMatrix *handle() { return reinterpret_cast<RGBLedMatrix *>(matrix_.get()); }
  LedCanvas *Frame() {
    return reinterpret_cast<LedCanvas *>(matrix_->CreateFrameCanvas());
  }
  std::unique_ptr<RGBMatrix> matrix_;
};

// Values are clamped to 1 to 100: 0 reads back as 1, and 101 and 255 as 100. The frame is created
// before the loop, so it also has to follow later changes of the matrix's brightness.
TEST_F(CEdgesTest, BrightnessReadsBackWhatTheFramesUse) {
  FrameCanvas *frame = matrix_->CreateFrameCanvas();
  const struct {
    uint8_t set, used;
  } kCases[] = {{0, 1}, {1, 1}, {50, 50}, {100, 100}, {101, 100}, {255, 100}};
  for (const auto &c : kCases) {
    led_matrix_set_brightness(handle(), c.set);
    // The cast to int makes the message show a number; a uint8_t would be printed as a character.
    EXPECT_EQ(led_matrix_get_brightness(handle()), c.used) << int{c.set};
    EXPECT_EQ(frame->brightness(), c.used) << int{c.set};
  }
}

// Blocks at and beyond the int limits set exactly their part on the frame,
// with no arithmetic that overflows on the way (UBSan build).
TEST_F(CEdgesTest, PixelBlocksNearTheIntLimits) {
  // A block at (-1, -1) covers (-1, -1) to (0, 0), so just its last colour, index 3, lands, at (0,
  // 0). At (127, 63) it is the first, index 0. For x = INT_MAX - 1, x plus the width of 2 would
  // already exceed INT_MAX.
  const struct {
    int x, y;
    int on_frame;  // The one colour of the 2 x 2 block that lands (-1: none).
    int fx, fy;
  } kCases[] = {{INT_MAX, INT_MAX, -1, 0, 0},
                {INT_MAX - 1, 0, -1, 0, 0},
                {INT_MIN, INT_MIN, -1, 0, 0},
                {-1, -1, 3, 0, 0},
                {127, 63, 0, 127, 63}};
  for (const auto &c : kCases) {
    LedCanvas *via_c = Frame();
    FrameCanvas *expected = matrix_->CreateFrameCanvas();
    ::Color colors[4];
    memcpy(colors, kBlock, sizeof(colors));
    led_canvas_set_pixels(via_c, c.x, c.y, 2, 2, colors);
    // With -1 the expected frame stays as created, so the C call must not have changed a bit.
    if (c.on_frame >= 0) {
      const Color &k = kBlock[c.on_frame];
      expected->SetPixel(c.fx, c.fy, k.r, k.g, k.b);
    }
    EXPECT_EQ(Bytes(reinterpret_cast<FrameCanvas *>(via_c)), Bytes(expected))
        << c.x << ", " << c.y;
  }
}

// Lines and circles reaching far past the frame: the frame's part, at once.
TEST_F(CEdgesTest, HugeLinesAndCirclesDrawTheirPartOnTheFrame) {
  FrameCanvas *top_row = matrix_->CreateFrameCanvas();
  for (int x = 0; x < 128; ++x) top_row->SetPixel(x, 0, 255, 255, 255);
  const std::string expected = Bytes(top_row);

  LedCanvas *line = Frame();
  // Gradient (1 << 16) / (2^32 - 1) truncates to 0: all of it on row 0.
  draw_line(line, INT_MIN, 0, INT_MAX, 1, 255, 255, 255);
  EXPECT_EQ(Bytes(reinterpret_cast<FrameCanvas *>(line)), expected);

  // Centre row INT_MAX minus radius INT_MAX is row 0. No column of the frame is more than 64 from
  // the centre, and 64 * 64 = 4096 is far below r - 1, so the arc stays on row 0 across the whole
  // frame.
  LedCanvas *circle = Frame();
  // x(y) = r while y * y <= r - 1: the top of the circle is row 0.
  draw_circle(circle, 64, INT_MAX, INT_MAX, 255, 255, 255);
  EXPECT_EQ(Bytes(reinterpret_cast<FrameCanvas *>(circle)), expected);
}

// The image is 3 x 2, so at x = -2 its last column still lands on column 0, while x = -3 or y = -2
// leaves nothing on the frame. The byte count must be exactly 18; one short or three over is
// refused.
TEST_F(CEdgesTest, SetImageTellsWhetherItDrew) {
  const struct {
    int x, y;
    size_t size;
    int drawn;
  } kCases[] = {{5, 5, sizeof(kImage), 1},
                {-2, 62, sizeof(kImage), 1},    // Partly on the frame.
                {5, 5, sizeof(kImage) - 1, 0},  // Not 3 x 2 x 3 bytes.
                {5, 5, sizeof(kImage) + 3, 0},
                {-3, 5, sizeof(kImage), 0},     // Wholly left of the frame.
                {5, -2, sizeof(kImage), 0}};    // Wholly above.
  for (const auto &c : kCases) {
    LedCanvas *frame = Frame();
    const std::string before = Bytes(reinterpret_cast<FrameCanvas *>(frame));
    EXPECT_EQ(led_canvas_set_image(frame, c.x, c.y, kImage, c.size, 3, 2, 0),
              c.drawn)
        << c.x << ", " << c.y << ", " << c.size;
    // Checks the result in both directions: 1 must come with changed bytes, 0 with an untouched
    // frame.
    EXPECT_EQ(Bytes(reinterpret_cast<FrameCanvas *>(frame)) != before,
              c.drawn == 1);
  }
}

// The pixel of an 8-bit RGB picture.
std::string PixelAt(const std::vector<uint8_t> &rgb, int width, int x, int y) {
  // Rows follow each other without padding, three bytes a pixel: in a picture 128 wide, (126, 63)
  // starts at (63 * 128 + 126) * 3 = 24570. Nothing checks the bounds, so the caller must know
  // that the pixel exists.
  const uint8_t *p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
  char text[16];
  snprintf(text, sizeof(text), "%d,%d,%d", p[0], p[1], p[2]);
  return text;
}

// Draws and swaps a frame through the C interface and compares chosen pixels of the emulated
// panel. The board is set up before the matrix and outlives it, and the verdict is the returned
// bool.
bool SwappedFrameShows() {
  TestBoard board("refresh=100");  // The default pace.
  if (!board.ok()) return false;
  RGBLedMatrixOptions opts = {};
  opts.rows = 64;
  opts.cols = 128;
  RGBLedRuntimeOptions rt = {};
  rt.drop_privileges = -1;  // The test process keeps its user.
  RGBLedMatrix *matrix =
      led_matrix_create_from_options_and_rt_options(&opts, &rt);
  if (matrix == nullptr) return false;
  LedCanvas *offscreen = led_matrix_create_offscreen_canvas(matrix);
  draw_line(offscreen, 0, 5, 127, 5, 255, 0, 0);
  static const uint8_t image[] = {0, 255, 0, 255, 0, 0};  // Green, then blue.
  // The non-zero last argument selects BGR, so 255, 0, 0 becomes blue at (127, 63). Read as RGB it
  // would be red, and the check below would fail.
  set_image(offscreen, 126, 63, image, sizeof(image), 2, 1, 'b');
  led_matrix_swap_on_vsync(matrix, offscreen);
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  // The picture is taken after two refreshes, so that it shows the swapped frame; if the wait
  // fails, it is not taken at all.
  const bool shown = testing_support::WaitRefreshes(2) &&
                     internal::emulator::Picture(&width, &height, &rgb);
  // The matrix is deleted before the results are judged, so a failed check cannot skip it. The
  // picture in rgb stays usable.
  led_matrix_delete(matrix);
  // The size has to be right before PixelAt indexes as far as (127, 63).
  if (!shown || width != 128 || height != 64) return false;
  // The black pixels are neighbours of the line and the image, and catch drawing that is shifted
  // or too wide.
  const struct {
    int x, y;
    const char *rgb;
  } expected[] = {
      {0, 5, "255,0,0"},  {127, 5, "255,0,0"},  {64, 4, "0,0,0"},
      {64, 6, "0,0,0"},   {126, 63, "0,255,0"}, {127, 63, "0,0,255"},
      {125, 63, "0,0,0"},
  };
  // The loop goes on after a mismatch, so one run prints each wrong pixel.
  bool ok = true;
  for (const auto &e : expected) {
    const std::string got = PixelAt(rgb, width, e.x, e.y);
    if (got != e.rgb) {
      fprintf(stderr, "(%d, %d) shows %s, expected %s\n", e.x, e.y, got.c_str(),
              e.rgb);
      ok = false;
    }
  }
  return ok;
}

TEST(CInterfaceOnEmulatedBoard, SwappedFrameIsWhatThePanelShows) {
  testing_support::InChild(SwappedFrameShows);
}

}  // namespace
}  // namespace rgb_matrix
