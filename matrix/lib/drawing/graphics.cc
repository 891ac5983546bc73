// Drawing functions over any Canvas: every pixel is one SetPixel call, and
// the canvas drops the ones outside it.
#include "graphics.h"

#include <algorithm>

#include "utf8-internal.h"

namespace rgb_matrix {
namespace {

// Pen arithmetic modulo 2^32, so that no advance can overflow.
int WrapAdd(int a, int b) {
  return static_cast<int>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// Walks the major axis from its smaller end to its larger one, both ends
// included, with the minor axis in fixed point of 16 fractional bits. 64-bit
// so that coordinates beyond 16 bits still step instead of overflowing.
template <typename Plot>
void StepLine(int major0, int minor0, int major1, int minor1, Plot plot) {
  constexpr int kShift = 16;
  constexpr int64_t kOne = int64_t{1} << kShift;
  const bool forward = major1 >= major0;
  const int64_t start = forward ? major0 : major1;
  const int64_t end = forward ? major1 : major0;
  const int64_t gradient =
      (int64_t{minor1} - minor0) * kOne / (int64_t{major1} - major0);
  int64_t minor_fixed = (forward ? minor0 : minor1) * kOne + kOne / 2;
  for (int64_t major = start; major <= end; ++major, minor_fixed += gradient) {
    plot(major, minor_fixed >> kShift);
  }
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
  // 64-bit so that no centre and radius can overflow; SetPixel gets the
  // coordinates modulo 2^32, as the text pen wraps.
  int64_t x = radius;
  int64_t y = 0;
  int64_t radius_error = 1 - x;
  while (y <= x) {
    c->SetPixel(x0 + x, y0 + y, color.r, color.g, color.b);
    c->SetPixel(x0 + y, y0 + x, color.r, color.g, color.b);
    c->SetPixel(x0 - x, y0 + y, color.r, color.g, color.b);
    c->SetPixel(x0 - y, y0 + x, color.r, color.g, color.b);
    c->SetPixel(x0 - x, y0 - y, color.r, color.g, color.b);
    c->SetPixel(x0 - y, y0 - x, color.r, color.g, color.b);
    c->SetPixel(x0 + x, y0 - y, color.r, color.g, color.b);
    c->SetPixel(x0 + y, y0 - x, color.r, color.g, color.b);
    ++y;
    if (radius_error < 0) {
      radius_error += 2 * y + 1;
    } else {
      --x;
      radius_error += 2 * (y - x + 1);
    }
  }
}

void DrawLine(Canvas *c, int x0, int y0, int x1, int y1, const Color &color) {
  const int64_t dx = int64_t{x1} - x0;
  const int64_t dy = int64_t{y1} - y0;
  if ((dx < 0 ? -dx : dx) > (dy < 0 ? -dy : dy)) {
    StepLine(x0, y0, x1, y1, [&](int64_t x, int64_t y) {
      c->SetPixel(x, y, color.r, color.g, color.b);
    });
  } else if (dy == 0) {
    c->SetPixel(x0, y0, color.r, color.g, color.b);
  } else {
    StepLine(y0, x0, y1, x1, [&](int64_t y, int64_t x) {
      c->SetPixel(x, y, color.r, color.g, color.b);
    });
  }
}

}  // namespace rgb_matrix
