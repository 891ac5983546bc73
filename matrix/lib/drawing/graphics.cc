// Drawing functions over any Canvas: every pixel is one SetPixel call. Text
// leaves the ones outside to the canvas; lines and circles are clipped to
// it first, so that their work is bounded by the canvas, not their length.
#include "graphics.h"

#include <math.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "utf8-internal.h"

namespace rgb_matrix {
namespace {

// Pen arithmetic modulo 2^32, so that no advance can overflow.
int WrapAdd(int a, int b) {
  return static_cast<int>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// Walks the major axis from its smaller end to its larger one, both ends
// included, with the minor axis in fixed point of 16 fractional bits, and
// plots the points whose major coordinate lies in [low, high] (the canvas):
// a line far longer than the canvas costs no more than the canvas is wide.
// 64-bit so that coordinates beyond 16 bits still step instead of
// overflowing; |gradient| <= 1 in fixed point, so a point is the start plus
// its distance times the gradient, as the step by step sum would give.
template <typename Plot>
void StepLine(int major0, int minor0, int major1, int minor1, int64_t low,
              int64_t high, Plot plot) {
  constexpr int kShift = 16;
  constexpr int64_t kOne = int64_t{1} << kShift;
  const bool forward = major1 >= major0;
  const int64_t start = forward ? major0 : major1;
  const int64_t end = std::min<int64_t>(forward ? major1 : major0, high);
  const int64_t gradient =
      (int64_t{minor1} - minor0) * kOne / (int64_t{major1} - major0);
  const int64_t minor_start = (forward ? minor0 : minor1) * kOne + kOne / 2;
  for (int64_t major = std::max(start, low); major <= end; ++major) {
    plot(major, (minor_start + (major - start) * gradient) >> kShift);
  }
}

// The iterations t (>= 0) of the circle below at which base + sign * t,
// modulo 2^32 as SetPixel gets it, lands in [0, size): at most three spans.
void AddVisibleSpans(int64_t base, int sign, int size,
                     std::vector<std::pair<int64_t, int64_t>> *spans) {
  for (int64_t wrap = -(int64_t{1} << 32); wrap <= (int64_t{1} << 32);
       wrap += int64_t{1} << 32) {
    // wrap <= base + sign * t < wrap + size
    const int64_t first = sign > 0 ? wrap - base : base - wrap - size + 1;
    if (first + size - 1 >= 0) spans->push_back({std::max<int64_t>(first, 0),
                                                 first + size - 1});
  }
}

bool Visible(const Canvas *c, int64_t x, int64_t y) {
  const int wx = static_cast<int>(static_cast<uint32_t>(x));
  const int wy = static_cast<int>(static_cast<uint32_t>(y));
  return wx >= 0 && wx < c->width() && wy >= 0 && wy < c->height();
}

// The largest m with m * m <= v (v >= 0).
int64_t IntegerSquareRoot(int64_t v) {
  int64_t m = static_cast<int64_t>(sqrt(static_cast<double>(v)));
  while (m > 0 && m * m > v) --m;
  while ((m + 1) * (m + 1) <= v) ++m;
  return m;
}

}  // namespace

bool SetImage(Canvas *c, int canvas_offset_x, int canvas_offset_y,
              const uint8_t *buffer, size_t size, int width, int height,
              bool is_bgr) {
  if (width < 0 || height < 0 ||
      static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 3 !=
          size) {
    return false;
  }
  // 64-bit so that no offset and size can overflow.
  int64_t offset_x = canvas_offset_x;
  int64_t offset_y = canvas_offset_y;
  int64_t display_w = width;
  int64_t skip_start = 0;
  if (offset_x < 0) {
    display_w = width + offset_x;
    if (display_w <= 0) return false;
    skip_start = -offset_x * 3;
    offset_x = 0;
  }
  const int64_t display_h = height + offset_y;
  size_t start = 0;
  if (offset_y < 0) {
    if (display_h <= 0) return false;
    start = static_cast<size_t>(-offset_y) * width * 3;
    offset_y = 0;
  }
  const int64_t w = std::min<int64_t>(c->width(), offset_x + display_w);
  const int64_t h = std::min<int64_t>(c->height(), display_h);
  if (w <= offset_x || h <= offset_y) return true;  // Right of or below it.
  const size_t row_bytes = static_cast<size_t>(width) * 3;
  const uint8_t *row = buffer + start + skip_start;
  for (int64_t y = offset_y; y < h; ++y, row += row_bytes) {
    const uint8_t *p = row;
    for (int64_t x = offset_x; x < w; ++x, p += 3) {
      if (is_bgr) {
        c->SetPixel(x, y, p[2], p[1], p[0]);
      } else {
        c->SetPixel(x, y, p[0], p[1], p[2]);
      }
    }
  }
  return true;
}

int DrawText(Canvas *c, const Font &font, int x, int y, const Color &color,
             const Color *background_color, const char *utf8_text,
             int extra_spacing) {
  int pen = x;
  while (*utf8_text != '\0') {
    const uint32_t codepoint = utf8_next_codepoint(utf8_text);
    const int advance =
        font.DrawGlyph(c, pen, y, color, background_color, codepoint);
    pen = WrapAdd(pen, WrapAdd(advance, extra_spacing));
  }
  return WrapAdd(pen, -x);
}

int DrawText(Canvas *c, const Font &font, int x, int y, const Color &color,
             const char *utf8_text) {
  return DrawText(c, font, x, y, color, nullptr, utf8_text, 0);
}

int DrawText(Canvas *c, const Font &font, int x, int y, const Color &color,
             const Color *background_color, const char *utf8_text) {
  return DrawText(c, font, x, y, color, background_color, utf8_text, 0);
}

int VerticalDrawText(Canvas *c, const Font &font, int x, int y,
                     const Color &color, const Color *background_color,
                     const char *utf8_text, int extra_spacing) {
  const int step = WrapAdd(font.height(), extra_spacing);
  int pen = y;
  while (*utf8_text != '\0') {
    const uint32_t codepoint = utf8_next_codepoint(utf8_text);
    font.DrawGlyph(c, x, pen, color, background_color, codepoint);
    pen = WrapAdd(pen, step);
  }
  return WrapAdd(pen, -y);
}

void DrawCircle(Canvas *c, int x0, int y0, int radius, const Color &color) {
  if (radius < 0) return;
  // The midpoint walk sets eight points per step y, at offsets y and x(y)
  // from the centre; its error term is (x-1)^2 + (y+1)^2 - r^2 + r - 1, so
  // x(y) is the smallest x with x^2 + y^2 >= r^2 - r + 1 (x(0) = r): any
  // step can be taken without those before it. Only the steps whose offset
  // y puts one of the points on the canvas are taken, in order; 64-bit, and
  // SetPixel gets the coordinates modulo 2^32, as the text pen wraps.
  std::vector<std::pair<int64_t, int64_t>> spans;
  AddVisibleSpans(y0, +1, c->height(), &spans);
  AddVisibleSpans(y0, -1, c->height(), &spans);
  AddVisibleSpans(x0, +1, c->width(), &spans);
  AddVisibleSpans(x0, -1, c->width(), &spans);
  std::sort(spans.begin(), spans.end());
  const int64_t r = radius;
  int64_t next = 0;  // The first step not taken yet.
  for (const auto &span : spans) {
    for (int64_t y = std::max(span.first, next); y <= span.second; ++y) {
      if (y > r) return;  // Past every x(y): the walk has ended.
      const int64_t left = r * r - r - y * y;
      const int64_t x = r == 0 ? 0 : left < 0 ? 0 : IntegerSquareRoot(left) + 1;
      if (y > x) return;  // The walk has ended.
      const int64_t points[8][2] = {{x0 + x, y0 + y}, {x0 + y, y0 + x},
                                    {x0 - x, y0 + y}, {x0 - y, y0 + x},
                                    {x0 - x, y0 - y}, {x0 - y, y0 - x},
                                    {x0 + x, y0 - y}, {x0 + y, y0 - x}};
      for (const auto &p : points) {
        if (Visible(c, p[0], p[1]))
          c->SetPixel(p[0], p[1], color.r, color.g, color.b);
      }
    }
    next = std::max(next, span.second + 1);
  }
}

void DrawLine(Canvas *c, int x0, int y0, int x1, int y1, const Color &color) {
  const int64_t dx = int64_t{x1} - x0;
  const int64_t dy = int64_t{y1} - y0;
  const int width = c->width(), height = c->height();
  if ((dx < 0 ? -dx : dx) > (dy < 0 ? -dy : dy)) {
    StepLine(x0, y0, x1, y1, 0, width - 1, [&](int64_t x, int64_t y) {
      if (y >= 0 && y < height) c->SetPixel(x, y, color.r, color.g, color.b);
    });
  } else if (dy == 0) {
    c->SetPixel(x0, y0, color.r, color.g, color.b);
  } else {
    StepLine(y0, x0, y1, x1, 0, height - 1, [&](int64_t y, int64_t x) {
      if (x >= 0 && x < width) c->SetPixel(x, y, color.r, color.g, color.b);
    });
  }
}

}  // namespace rgb_matrix
