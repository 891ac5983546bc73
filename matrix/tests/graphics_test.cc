// Drawing text, images, lines and circles onto a canvas.
#include "graphics.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "led-matrix.h"
#include "testing/font-fixtures.h"
#include "testing/recording-canvas.h"
#include "utf8-internal.h"

namespace rgb_matrix {
namespace {

using testing_support::BdfFont;
using testing_support::BdfGlyph;
using testing_support::ParseText;
using testing_support::PixelCall;
using testing_support::RecordingCanvas;

using Positions = std::set<std::pair<int, int>>;
const Color kRed(255, 0, 0);

// The decoder moves the pointer it is given, so each case checks both the code point returned and
// how many bytes the pointer travelled.
TEST(Utf8NextCodepoint, DecodesByTheLeadByte) {
  struct Case {
    std::string bytes;
    uint32_t codepoint;
    size_t consumed;
  };
  // The lead byte alone sets the length, and each later byte gives its low six bits unchecked: in
  // C2 41 the lead gives 2 << 6 = 0x80 and 0x41 adds 1, making 0x81. Literals such as "\x80" "A"
  // are split because a hex escape would otherwise swallow the A as another digit.
  const Case cases[] = {
      {"A", 'A', 1},
      {"\x7f", 0x7F, 1},
      {"\xc2\xb5", 0xB5, 2},        // µ
      {"\xe2\x82\x82", 0x2082, 3},  // ₂
      {"\xef\xbf\xbd", 0xFFFD, 3},
      {"\xf0\x9f\x98\x80", 0x1F600, 4},
      {"\xf8\x88\x80\x80\x80", 0x200000, 5},
      {"\xfd\xbf\xbf\xbf\xbf\xbf", 0x7FFFFFFF, 6},
      {"\xc2\x41", 0x81, 2},  // Continuation unchecked.
      {"\x80"
       "A",
       0x80, 2},  // Stray byte takes one more.
      {"\xfe"
       "AB",
       0xFE, 2},
      {"\xff"
       "A",
       0xFF, 2},
      // Never past the terminating NUL:
      {"\x80", 0x80, 1},
      {"\xc2", 0xFFFD, 1},
      {"\xe2\x82", 0xFFFD, 2},
      {"\xf0\x9f\x98", 0xFFFD, 3},
      {"\xfd\xbf\xbf\xbf\xbf", 0xFFFD, 5},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    // c_str() guarantees a NUL after the bytes, and the cut-short cases depend on it: E2 82 stops
    // there after two bytes and yields U+FFFD.
    const char *p = c.bytes.c_str();
    EXPECT_EQ(c.codepoint, utf8_next_codepoint(p));
    EXPECT_EQ(c.consumed, static_cast<size_t>(p - c.bytes.c_str()));
  }
}

// Every glyph advances 6 and is a 1 x 1 pixel, tagged by its colour: the
// font has 'A', 'B', U+00B5 and U+FFFD.
class TextTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string glyphs;
    for (uint32_t codepoint : {uint32_t{'A'}, uint32_t{'B'}, 0xB5u, 0xFFFDu}) {
      // In the bitmap row 80 only the top bit is set, which is the single leftmost pixel of the
      // glyph.
      glyphs += BdfGlyph(codepoint, 6, 1, 1, 0, 0, "80\n");
    }
    ParseText(&font_, BdfFont(glyphs));
  }
  // The pen positions of the glyphs drawn, left to right.
  static std::vector<int> Columns(const RecordingCanvas &canvas) {
    // Reading x as the pen position works only for text drawn without a background, where each
    // glyph makes exactly one SetPixel call at x offset 0.
    std::vector<int> columns;
    for (const PixelCall &p : canvas.calls) columns.push_back(p.x);
    return columns;
  }
  Font font_;
  RecordingCanvas canvas_{64, 32};
};

TEST_F(TextTest, AdvancesByGlyphWidthPlusSpacing) {
  struct Case {
    const char *text;
    int spacing;
    int advance;
    std::vector<int> columns;
  };
  // Spacing is added after every glyph, the last one included: "AB" from x 10 with spacing 1 puts
  // B at 10 + 6 + 1 = 17 and returns 2 * 7 = 14. With -2 each step shrinks to 4, giving columns 10
  // and 14 and an advance of 8.
  const Case cases[] = {
      {"AB", 1, 14, {10, 17}},
      {"AB", 0, 12, {10, 16}},
      {"AB", -2, 8, {10, 14}},
      {"", 3, 0, {}},
      {"A\xc2\xb5"
       "B",
       0,
       18,
       {10, 16, 22}},
      {"AZ", 0, 12, {10, 16}},  // Z drawn as U+FFFD.
      {"\x80"
       "AB",
       0,
       12,
       {10, 16}},                      // 0x80 takes the A along.
      {"A\xe2\x82", 0, 12, {10, 16}},  // Cut short: U+FFFD.
      {"A\xbf", 1, 14, {10, 17}},      // Stray last byte.
  };
  for (const Case &c : cases) {
    // Wrapping the text in a std::string makes the trace show its contents without a pointer
    // address.
    SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
    // The canvas belongs to the fixture and is shared by all cases, so calls left from the
    // previous case would spoil the column comparison.
    canvas_.calls.clear();
    EXPECT_EQ(c.advance, DrawText(&canvas_, font_, 10, 5, kRed, nullptr, c.text,
                                  c.spacing));
    EXPECT_EQ(c.columns, Columns(canvas_));
  }
}

TEST_F(TextTest, ShortFormsUseNoBackgroundAndNoSpacing) {
  const Color background(0, 0, 9);
  EXPECT_EQ(12, DrawText(&canvas_, font_, 0, 5, kRed, "AB"));
  EXPECT_EQ(2u, canvas_.calls.size());
  canvas_.calls.clear();
  // A background fills the whole advance width of each glyph: two glyphs of 6 x 1 make 12 calls, 2
  // of them red and the other 10 in the background colour.
  EXPECT_EQ(12, DrawText(&canvas_, font_, 0, 5, kRed, &background, "AB"));
  EXPECT_EQ(12u, canvas_.calls.size());
  EXPECT_EQ(10u, canvas_.PositionsOf(0, 0, 9).size());
}

TEST_F(TextTest, MissingGlyphWithoutReplacementAdvancesNothing) {
  // This font has neither Z nor U+FFFD, so Z draws nothing and takes no room; the second A lands
  // at 6, directly after the first.
  Font bare;
  ParseText(&bare, BdfFont(BdfGlyph('A', 6, 1, 1, 0, 0, "80\n")));
  EXPECT_EQ(12, DrawText(&canvas_, bare, 0, 5, kRed, nullptr, "AZA", 0));
  EXPECT_EQ(std::vector<int>({0, 6}), Columns(canvas_));
}

TEST_F(TextTest, VerticalTextStepsByFontHeight) {
  EXPECT_EQ(27, VerticalDrawText(&canvas_, font_, 3, 4, kRed, nullptr, "ABA"));
  EXPECT_EQ(Positions({{3, 3}, {3, 12}, {3, 21}}), canvas_.Positions());
  canvas_.calls.clear();
  EXPECT_EQ(22, VerticalDrawText(&canvas_, font_, 3, 4, kRed, nullptr,
                                 "A\xc2\xb5", 2));
  EXPECT_EQ(Positions({{3, 3}, {3, 14}}), canvas_.Positions());
  // With a background, each glyph's box around its pixel gets it (the five
  // other pixels of its 6 x 1 box), as in horizontal text.
  canvas_.calls.clear();
  const Color background(0, 0, 9);
  EXPECT_EQ(18, VerticalDrawText(&canvas_, font_, 3, 4, kRed, &background,
                                 "AB", 0));
  EXPECT_EQ(Positions({{4, 3}, {5, 3}, {6, 3}, {7, 3}, {8, 3},
                       {4, 12}, {5, 12}, {6, 12}, {7, 12}, {8, 12}}),
            canvas_.PositionsOf(0, 0, 9));
}

TEST(SetImage, ClipsOnAllSides) {
  // A 3 x 2 image whose pixel (x, y) is (x, y, 7).
  std::vector<uint8_t> image;
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x)
      image.insert(image.end(), {uint8_t(x), uint8_t(y), 7});
  }
  struct Case {
    int x, y;
    bool result;
    std::vector<PixelCall> calls;
  };
  // The result is false only when the image lies wholly beyond the left or top edge; beyond the
  // right or bottom it is true with nothing drawn. At x -1 the first image column is dropped, so
  // canvas (0, 0) receives image pixel (1, 0). The int limits check that the clipping arithmetic
  // does not overflow into drawing.
  const Case cases[] = {
      {0,
       0,
       true,
       {{0, 0, 0, 0, 7},
        {1, 0, 1, 0, 7},
        {2, 0, 2, 0, 7},
        {0, 1, 0, 1, 7},
        {1, 1, 1, 1, 7},
        {2, 1, 2, 1, 7}}},
      {-1,
       0,
       true,
       {{0, 0, 1, 0, 7}, {1, 0, 2, 0, 7}, {0, 1, 1, 1, 7}, {1, 1, 2, 1, 7}}},
      {-3, 0, false, {}},
      {0, -1, true, {{0, 0, 0, 1, 7}, {1, 0, 1, 1, 7}, {2, 0, 2, 1, 7}}},
      {0, -2, false, {}},
      {3, 3, true, {{3, 3, 0, 0, 7}, {3, 4, 0, 1, 7}}},  // Right, bottom.
      {-2, 4, true, {{0, 4, 2, 0, 7}}},                  // Left and bottom.
      {4, 0, true, {}},
      {0, 5, true, {}},
      {INT32_MAX, 0, true, {}},
      {0, INT32_MIN, false, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
    // At 4 wide and 5 high, an image placed at (3, 3) keeps one column and two rows.
    RecordingCanvas canvas(4, 5);
    EXPECT_EQ(c.result, SetImage(&canvas, c.x, c.y, image.data(), image.size(),
                                 3, 2, false));
    EXPECT_EQ(c.calls, canvas.calls);
  }
}

TEST(SetImage, RejectsWrongSizesAndReadsBgr) {
  const uint8_t bytes[12] = {10, 20, 30};
  RecordingCanvas canvas(4, 4);
  // A 2 x 2 image needs 2 * 2 * 3 = 12 bytes, so 11 is refused.
  EXPECT_FALSE(SetImage(&canvas, 0, 0, bytes, 11, 2, 2, false));
  // Two negative sides multiply to a matching size, -2 * -2 * 3 = 12, so the length check alone
  // would accept them; the next call does the same with 3 bytes.
  EXPECT_FALSE(SetImage(&canvas, 0, 0, bytes, 12, -2, -2, false));
  EXPECT_FALSE(SetImage(&canvas, 0, 0, bytes, 3, -1, -1, false));
  EXPECT_TRUE(canvas.calls.empty());
  EXPECT_TRUE(SetImage(&canvas, 1, 1, bytes, 3, 1, 1, true));
  EXPECT_EQ(std::vector<PixelCall>({{1, 1, 30, 20, 10}}), canvas.calls);
}

TEST(DrawCircle, SetsTheMidpointOutline) {
  struct Case {
    int radius;
    Positions offsets;
  };
  const Case cases[] = {
      {INT32_MIN, {}},
      {-1, {}},
      {0, {{0, 0}}},
      {1, {{1, 0}, {-1, 0}, {0, 1}, {0, -1}}},
      {2,
       {{2, 0},
        {-2, 0},
        {0, 2},
        {0, -2},
        {2, 1},
        {2, -1},
        {-2, 1},
        {-2, -1},
        {1, 2},
        {-1, 2},
        {1, -2},
        {-1, -2}}},
  };
  // Centres at the int limits too: coordinates wrap like the text pen does,
  // and only the points that land on the canvas are set.
  const std::pair<int, int> centres[] = {
      {5, 6}, {INT32_MAX, INT32_MIN}, {INT32_MIN, INT32_MAX}};
  auto wrapped = [](int a, int b) {
    return static_cast<int>(static_cast<uint32_t>(a) +
                            static_cast<uint32_t>(b));
  };
  for (const auto &centre : centres) {
    for (const Case &c : cases) {
      SCOPED_TRACE(testing::Message() << centre.first << ", " << centre.second
                                      << " radius " << c.radius);
      RecordingCanvas canvas(20, 20);
      DrawCircle(&canvas, centre.first, centre.second, c.radius, kRed);
      Positions expected;
      for (const auto &o : c.offsets) {
        const int x = wrapped(centre.first, o.first);
        const int y = wrapped(centre.second, o.second);
        if (x >= 0 && x < 20 && y >= 0 && y < 20) expected.insert({x, y});
      }
      EXPECT_EQ(expected, canvas.Positions());
    }
  }
  RecordingCanvas centre(20, 20);
  DrawCircle(&centre, 5, 6, 0, kRed);
  EXPECT_EQ(8u, centre.calls.size());
}

// Beyond radius 2 the error term decides when x steps in: the outlines of
// radii 3, 4 and 5, drawn by hand, centred in the box.
TEST(DrawCircle, DrawsTheOutlinesOfLargerRadii) {
  struct Case {
    int radius;
    std::vector<std::string> picture;
  };
  const Case cases[] = {
      {3,
       {"..###..", ".#...#.", "#.....#", "#.....#", "#.....#", ".#...#.",
        "..###.."}},
      {4,
       {"...###...", "..#...#..", ".#.....#.", "#.......#", "#.......#",
        "#.......#", ".#.....#.", "..#...#..", "...###..."}},
      {5,
       {"...#####...", "..#.....#..", ".#.......#.", "#.........#",
        "#.........#", "#.........#", "#.........#", "#.........#",
        ".#.......#.", "..#.....#..", "...#####..."}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "radius " << c.radius);
    RecordingCanvas canvas(20, 20);
    DrawCircle(&canvas, 10, 9, c.radius, kRed);
    const int side = 2 * c.radius + 1;
    EXPECT_EQ(c.picture,
              canvas.Picture(10 - c.radius, 9 - c.radius, side, side));
    EXPECT_EQ(canvas.Positions(),
              canvas.PositionsOf(255, 0, 0));  // All in the colour given.
  }
}

// The outline at every radius up to 40: in the octant from (r, 0) to the
// diagonal, y grows by one per pixel and x keeps its value from the row
// before while (x - 1)^2 + y^2 <= r^2 - r, else steps in by one (what the
// error term 1 - r and its two increments amount to); the other seven
// octants are its mirror images.
TEST(DrawCircle, StepsInWhereTheMidpointRuleSays) {
  for (int radius = 0; radius <= 40; ++radius) {
    SCOPED_TRACE(testing::Message() << "radius " << radius);
    Positions expected;
    int x = radius;
    for (int y = 0; y <= x; ++y) {
      if (y > 0 && (x - 1) * (x - 1) + y * y > radius * radius - radius) --x;
      if (y > x) break;
      for (int sx : {-1, 1}) {
        for (int sy : {-1, 1}) {
          expected.insert({50 + sx * x, 50 + sy * y});
          expected.insert({50 + sx * y, 50 + sy * x});
        }
      }
    }
    RecordingCanvas canvas(101, 101);
    DrawCircle(&canvas, 50, 50, radius, kRed);
    EXPECT_EQ(expected, canvas.Positions());
  }
}

TEST(DrawLine, StepsAlongTheLongerAxisIncludingBothEnds) {
  struct Case {
    int x0, y0, x1, y1;
    std::vector<std::pair<int, int>> pixels;  // In drawing order.
  };
  const Case cases[] = {
      {0, 0, 3, 1, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
      {3, 1, 0, 0, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
      {5, 5, 5, 5, {{5, 5}}},
      {0, 0, 2, 2, {{0, 0}, {1, 1}, {2, 2}}},
      {2, 0, 0, 2, {{2, 0}, {1, 1}, {0, 2}}},
      {1, 3, 1, 0, {{1, 0}, {1, 1}, {1, 2}, {1, 3}}},
      {0, 3, 3, 2, {{0, 3}, {1, 3}, {2, 2}, {3, 2}}},
      {-2, 1, 1, -1, {{-2, 1}, {-1, 0}, {0, 0}, {1, -1}}},
      // A gradient of +-1/6 is 10922 (truncated toward zero) in 16-bit
      // fixed point, so at the middle the exact 0.5 + 3/6 = 1 is just
      // missed: the step comes one pixel later on both sides of zero.
      {0, 5, 6, 6, {{0, 5}, {1, 5}, {2, 5}, {3, 5}, {4, 6}, {5, 6}, {6, 6}}},
      {0, 5, 6, 4, {{0, 5}, {1, 5}, {2, 5}, {3, 5}, {4, 4}, {5, 4}, {6, 4}}},
      {5, 0, 6, 6, {{5, 0}, {5, 1}, {5, 2}, {5, 3}, {6, 4}, {6, 5}, {6, 6}}},
      {5, 0, 4, 6, {{5, 0}, {5, 1}, {5, 2}, {5, 3}, {4, 4}, {4, 5}, {4, 6}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.x0 << "," << c.y0 << " " << c.x1 << "," << c.y1);
    RecordingCanvas canvas(10, 10);
    DrawLine(&canvas, c.x0, c.y0, c.x1, c.y1, kRed);
    std::vector<std::pair<int, int>> pixels, visible;
    for (const PixelCall &p : canvas.calls) pixels.push_back({p.x, p.y});
    for (const auto &p : c.pixels) {  // The canvas's part of the line.
      if (p.first >= 0 && p.first < 10 && p.second >= 0 && p.second < 10)
        visible.push_back(p);
    }
    EXPECT_EQ(visible, pixels);
  }
}

// Keeps the positions set on it and counts the calls that miss it.
class ClippingCheckCanvas : public Canvas {
 public:
  int width() const override { return 128; }
  int height() const override { return 64; }
  void SetPixel(int x, int y, uint8_t, uint8_t, uint8_t) override {
    if (x >= 0 && x < 128 && y >= 0 && y < 64) {
      set.insert({x, y});
    } else {
      ++missed;
    }
  }
  void Clear() override {}
  void Fill(uint8_t, uint8_t, uint8_t) override {}
  Positions set;
  uint64_t missed = 0;
};

Positions Row(int y) {
  Positions p;
  for (int x = 0; x < 128; ++x) p.insert({x, y});
  return p;
}
Positions Column(int x) {
  Positions p;
  for (int y = 0; y < 64; ++y) p.insert({x, y});
  return p;
}

// Lines and circles of any size cost what their part on the canvas costs:
// no call misses the canvas, and what lands there is what the full walk
// sets (worked out by hand from the two walks).
TEST(DrawClipped, HugeLinesAndCirclesSetOnlyTheirPartOnTheCanvas) {
  Positions diagonal;
  for (int i = 0; i < 64; ++i) diagonal.insert({i, i});
  const struct {
    const char *name;
    std::function<void(Canvas *)> draw;
    Positions expected;
  } kCases[] = {
      // Gradient (1 << 16) / (2^32 - 1) truncates to 0: y stays at 0.
      {"line along x", [](Canvas *c) { DrawLine(c, INT32_MIN, 0, INT32_MAX, 1, kRed); },
       Row(0)},
      {"line along y", [](Canvas *c) { DrawLine(c, 0, INT32_MIN, 1, INT32_MAX, kRed); },
       Column(0)},
      // 45 degrees: x = y from INT32_MIN on.
      {"diagonal", [](Canvas *c) { DrawLine(c, INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN, kRed); },
       diagonal},
      // x(y) = r while y * y <= r - 1 (y <= 46340): the top of the circle
      // is row 0 from 64 - y to 64 + y; nothing else reaches the canvas.
      {"circle below", [](Canvas *c) { DrawCircle(c, 64, INT32_MAX, INT32_MAX, kRed); },
       Row(0)},
      // x0 - r = -2^32 + 1 lands on column 1 modulo 2^32, rows 32 +- y.
      {"circle wrapping", [](Canvas *c) { DrawCircle(c, INT32_MIN, 32, INT32_MAX, kRed); },
       Column(1)},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.name);
    ClippingCheckCanvas canvas;
    c.draw(&canvas);
    EXPECT_EQ(canvas.missed, 0u);
    EXPECT_EQ(canvas.set, c.expected);
  }
}

// On a real frame, text running off every edge lands exactly as the pixels
// inside the frame that a recording canvas receives.
TEST(DrawOnFrameCanvas, KeepsThePixelsInsideTheFrame) {
  RGBMatrix::Options options;
  // The 32 x 16 size must agree with the recording canvas and with the bounds check in the replay
  // loop below.
  options.rows = 16;
  options.cols = 32;
  RuntimeOptions runtime;
  runtime.do_gpio_init = false;
  runtime.drop_privileges = 0;  // The test process keeps its user.
  std::unique_ptr<RGBMatrix> matrix(
      RGBMatrix::CreateFromOptions(options, runtime));
  ASSERT_NE(nullptr, matrix);
  Font font;
  std::string glyphs;
  for (char c : std::string("AB")) {
    glyphs += BdfGlyph(c, 5, 4, 7, 0, -1, "F0\n90\nF0\n90\n60\n90\nF0\n");
  }
  ParseText(&font, BdfFont(glyphs));

  const Color color(200, 100, 50);
  const Color background(0, 0, 30);
  // Each call crosses an edge: the first text starts at x -2 with its top row at -3, the second
  // runs to x 44 and row 18, the vertical one passes x 31, the line spans x -5 to 40, and the
  // circle reaches rows -1 and 17.
  auto draw = [&](Canvas *c) {
    DrawText(c, font, -2, 3, color, &background, "ABAB", 0);
    DrawText(c, font, 24, 18, color, "BABA");
    VerticalDrawText(c, font, 30, 2, color, nullptr, "AB", 0);
    DrawLine(c, -5, 10, 40, 12, color);
    DrawCircle(c, 16, 8, 9, color);
  };
  FrameCanvas *drawn = matrix->CreateFrameCanvas();
  draw(drawn);
  RecordingCanvas recording(32, 16);
  draw(&recording);
  FrameCanvas *replayed = matrix->CreateFrameCanvas();
  // Replaying in the recorded order matters because the shapes overlap and the last colour written
  // to a pixel wins.
  for (const PixelCall &p : recording.calls) {
    if (p.x >= 0 && p.x < 32 && p.y >= 0 && p.y < 16) {
      replayed->SetPixel(p.x, p.y, p.r, p.g, p.b);
    }
  }
  FrameCanvas *blank = matrix->CreateFrameCanvas();
  // Serialize hands back a pointer and a length; copying them into a string lets whole frames be
  // compared byte by byte.
  auto bytes = [](const FrameCanvas *frame) {
    const char *data;
    size_t len;
    frame->Serialize(&data, &len);
    return std::string(data, len);
  };
  EXPECT_EQ(bytes(replayed), bytes(drawn));
  // Without this check the test would also pass if neither frame had received any pixels.
  EXPECT_NE(bytes(blank), bytes(drawn));
}

}  // namespace
}  // namespace rgb_matrix
