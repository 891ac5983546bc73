// What the C drawing functions put into a frame: the same bit planes as the
// library's own calls with the same arguments; and a frame drawn and swapped
// through the C interface on the emulated board is what the panel shows.
// Linked with c-binding-object.o. A LedCanvas handle is the FrameCanvas.
#include "led-matrix-c.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "emulated-matrix.h"
#include "emulator/emulated-board.h"
#include "graphics.h"
#include "testing/in-memory-matrix.h"
#include "led-matrix.h"
#include "testing/test-board.h"

namespace rgb_matrix {
namespace {

using testing::TestBoard;

// Each drawing case runs on two frames of one in-memory matrix, once through the C interface and
// once through the library, and then the serialized frames and the returned integers are compared.
// Both frames start from the same fill and must end up different from it, so a case that draws
// nothing fails. A separate test creates a matrix from the C option structs in a child process,
// swaps a drawn frame in and compares chosen pixels of the picture on the emulated panel.
std::string Bytes(const FrameCanvas *frame) {
  const char *data;
  size_t len;
  frame->Serialize(&data, &len);
  // The copy keeps its value when the frame is drawn on later, which the saved background depends
  // on.
  return std::string(data, len);
}

std::string StationFont() {
  const char *build = getenv("STATION_BUILD_DIR");
  // Without the variable the path is relative to the working directory: ./matrix/fonts/6x9.bdf.
  return std::string(build ? build : ".") + "/matrix/fonts/6x9.bdf";
}

// Both functions return an int that must agree. Calls with no result of their own return 0 on both
// sides, text calls return what the drawing function returned.
struct DrawCase {
  const char *name;
  // Through the C interface, on the handle of the frame.
  std::function<int(LedCanvas *, LedFont *)> through_c;
  // The library's own call that it stands for.
  std::function<int(FrameCanvas *, const Font &)> library;
};

// Googletest finds this by argument-dependent lookup and prints the case's name instead of the raw
// bytes of the struct.
void PrintTo(const DrawCase &c, std::ostream *os) { *os << c.name; }

class CDrawingTest : public ::testing::TestWithParam<DrawCase> {
 protected:
  void SetUp() override {
    matrix_.reset(InMemoryMatrix(64, 128));
    ASSERT_NE(matrix_, nullptr);
    font_ = load_font(StationFont().c_str());
    // A height of 9 shows that the 6x9 font really was loaded; otherwise the text cases would
    // compare two frames without proper glyphs.
    ASSERT_EQ(height_font(font_), 9) << StationFont();
  }
  // Googletest calls this even after a failed assertion in SetUp, so font_ needs its initial
  // nullptr for the case where the matrix was not made.
  void TearDown() override { delete_font(font_); }

  std::unique_ptr<RGBMatrix> matrix_;
  LedFont *font_ = nullptr;
};

TEST_P(CDrawingTest, DrawsWhatTheLibraryDraws) {
  FrameCanvas *via_c = matrix_->CreateFrameCanvas();
  FrameCanvas *direct = matrix_->CreateFrameCanvas();
  // A background that the clearing cases have something to remove from.
  via_c->Fill(0, 30, 60);
  direct->Fill(0, 30, 60);
  // Taken from one frame only, which is enough because both have just been filled alike.
  const std::string background = Bytes(direct);

  const int c_result =
      GetParam().through_c(reinterpret_cast<LedCanvas *>(via_c), font_);
  // The handle is read as the Font itself, so both sides draw with the same loaded glyphs.
  const int result =
      GetParam().library(direct, *reinterpret_cast<const Font *>(font_));
  EXPECT_EQ(c_result, result);
  EXPECT_EQ(Bytes(via_c), Bytes(direct));
  EXPECT_NE(Bytes(via_c), background) << "nothing drawn, nothing compared";
}

// Two rows of three pixels with three bytes each, 18 in all. Unequal bytes such as 9, 99, 199 make
// a wrong channel order visible: read as BGR, that pixel has red 199 and blue 9.
const uint8_t kImage[2 * 3 * 3] = {255, 0,  0,   0,   255, 0,   0,   0, 255,
                                   9,   99, 199, 255, 255, 255, 128, 0, 64};

const Color kBlock[6] = {Color(255, 0, 0),   Color(0, 255, 0),
                         Color(0, 0, 255),   Color(1, 2, 3),
                         Color(200, 100, 0), Color(255, 255, 255)};

// The lambda at the end turns each case's name into the test's name, so names must be unique and
// hold only letters, digits or underscores.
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
                   // The C and the C++ colour are different types; copying the bytes relies on
                   // both having the same size and order of fields.
                   memcpy(colors, kBlock, sizeof(colors));
                   // Three columns from x = 126 reach 128, one past the right edge, so clipping is
                   // compared too.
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
                   // Column -1 lies left of the frame, so only columns 0 and 1 of rows 62 and 63
                   // can receive pixels. The final 0 asks for RGB order.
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
              set_image(c, 5, 5, kImage, sizeof(kImage), 3, 2, 'B');
              return 0;
            },
            [](FrameCanvas *f, const Font &) {
              // SetImage yields a bool: true - 1 is 0 and matches the C side, false would give -1
              // and fail.
              return SetImage(f, 5, 5, kImage, sizeof(kImage), 3, 2, true) - 1;
            }},
        DrawCase{"Text",
                 [](LedCanvas *c, LedFont *font) {
                   // The two escaped bytes are the UTF-8 form of U+00B5. The hex escape ends at
                   // the g; a letter from a to f there would be read as part of it.
                   return draw_text(c, font, 2, 7, 255, 200, 0,
                                    "PM2.5 \xc2\xb5g", -1);
                 },
                 [](FrameCanvas *f, const Font &font) {
                   return DrawText(f, font, 2, 7, Color(255, 200, 0), nullptr,
                                   "PM2.5 \xc2\xb5g", -1);
                 }},
        DrawCase{"VerticalText",
                 [](LedCanvas *c, LedFont *font) {
                   // The three escaped bytes encode one character, U+2082, so bytes and drawn
                   // glyphs differ in number.
                   return vertical_draw_text(c, font, 120, 7, 0, 255, 0,
                                             "CO\xe2\x82\x82", 2);
                 },
                 [](FrameCanvas *f, const Font &font) {
                   return VerticalDrawText(f, font, 120, 7, Color(0, 255, 0),
                                           nullptr, "CO\xe2\x82\x82", 2);
                 }},
        DrawCase{"TextWithBackground",
                 [](LedCanvas *c, LedFont *font) {
                   // The background travels as three more numbers here, while the library takes a
                   // pointer to a Color, which is null in the cases without background.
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
                   LedFont *outline = create_outline_font(font);
                   // The result is saved first because the outline font has to exist until the
                   // drawing is done and is deleted before returning.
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
                   // With radius 40 around y = 32 the circle spans y from -8 to 72, beyond the top
                   // and bottom of the 64 rows.
                   draw_circle(c, 64, 32, 40, 0, 0, 255);
                   return 0;
                 },
                 [](FrameCanvas *f, const Font &) {
                   DrawCircle(f, 64, 32, 40, Color(0, 0, 255));
                   return 0;
                 }},
        DrawCase{"Line",
                 [](LedCanvas *c, LedFont *) {
                   // Both end points lie outside the frame, so the line enters and leaves it along
                   // the way.
                   draw_line(c, -5, 70, 130, 3, 255, 255, 255);
                   return 0;
                 },
                 [](FrameCanvas *f, const Font &) {
                   DrawLine(f, -5, 70, 130, 3, Color(255, 255, 255));
                   return 0;
                 }}),
    [](const ::testing::TestParamInfo<DrawCase> &info) {
      return std::string(info.param.name);
    });

// The pixel of an 8-bit RGB picture.
std::string PixelAt(const std::vector<uint8_t> &rgb, int width, int x, int y) {
  // Rows follow each other without gaps, three bytes a pixel. For (126, 63) at width 128 the
  // offset is (63 * 128 + 126) * 3 = 24570.
  const uint8_t *p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
  char text[16];
  snprintf(text, sizeof(text), "%d,%d,%d", p[0], p[1], p[2]);
  return text;
}

// Reports through its return value and stderr, since a failed EXPECT in a forked child would not
// reach the parent's test result.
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
  // Two pixels from x = 126 fill the corner exactly. In BGR order the second triple, 255, 0, 0, is
  // blue; taken as RGB it would show red at (127, 63).
  set_image(offscreen, 126, 63, image, sizeof(image), 2, 1, 'b');
  led_matrix_swap_on_vsync(matrix, offscreen);
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  // The swap comes before the wait, and the picture is read while the matrix still exists.
  const bool shown = testing_support::WaitRefreshes(2) &&
                     internal::emulator::Picture(&width, &height, &rgb);
  // Deleted before the results are judged, so no later return leaves the matrix behind.
  led_matrix_delete(matrix);
  if (!shown || width != 128 || height != 64) return false;
  // Both ends of the line, its neighbours above and below, the two image pixels and the dark pixel
  // just left of them.
  const struct {
    int x, y;
    const char *rgb;
  } expected[] = {
      {0, 5, "255,0,0"},  {127, 5, "255,0,0"},  {64, 4, "0,0,0"},
      {64, 6, "0,0,0"},   {126, 63, "0,255,0"}, {127, 63, "0,0,255"},
      {125, 63, "0,0,0"},
  };
  bool ok = true;
  for (const auto &e : expected) {
    const std::string got = PixelAt(rgb, width, e.x, e.y);
    if (got != e.rgb) {
      fprintf(stderr, "(%d, %d) shows %s, expected %s\n", e.x, e.y, got.c_str(),
              e.rgb);
      // Goes on after a mismatch, so that one run prints every wrong pixel.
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
