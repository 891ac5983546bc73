// A canvas for tests that keeps its pixels in memory and counts the calls.
#ifndef AIR_DISPLAY_TESTS_SUPPORT_PIXEL_CANVAS_H
#define AIR_DISPLAY_TESTS_SUPPORT_PIXEL_CANVAS_H

#include <stdint.h>

#include <string>
#include <tuple>
#include <vector>

#include "canvas.h"

namespace dashboard_test {

// Keeps a canvas in memory so that tests can compare pixels and count drawing calls. SetPixel and
// Fill write into one row-by-row vector, which at() and Picture() read back. An Rgb starts out
// black, so a new canvas is dark.
struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb &o) const {
    return std::tie(r, g, b) == std::tie(o.r, o.g, o.b);
  }
  bool operator!=(const Rgb &o) const { return !(*this == o); }
  bool dark() const { return r == 0 && g == 0 && b == 0; }
};

class PixelCanvas : public rgb_matrix::Canvas {
 public:
  PixelCanvas(int width = 128, int height = 64)
      : width_(width), height_(height), pixels_(width * height) {}
  int width() const override { return width_; }
  int height() const override { return height_; }
  void SetPixel(int x, int y, uint8_t r, uint8_t g, uint8_t b) override {
    // Counted before the range check, so pixels drawn off the canvas count too, though they are
    // dropped.
    ++set_pixel_calls;
    if (x < 0 || x >= width_ || y < 0 || y >= height_) return;
    pixels_[y * width_ + x] = {r, g, b};
  }
  // Goes through Fill, so a Clear also raises fills.
  void Clear() override { Fill(0, 0, 0); }
  void Fill(uint8_t r, uint8_t g, uint8_t b) override {
    ++fills;
    for (Rgb &p : pixels_) p = {r, g, b};
  }

  // Coordinates must lie on the canvas: at width 128, at(128, 0) would index pixel (0, 1).
  Rgb at(int x, int y) const { return pixels_[y * width_ + x]; }
  // Rows of the rectangle as text: '.' dark, '#' lit.
  std::string Picture(int x0, int y0, int w, int h) const {
    std::string rows;
    for (int y = y0; y < y0 + h; ++y) {
      for (int x = x0; x < x0 + w; ++x) rows += at(x, y).dark() ? '.' : '#';
      rows += '\n';
    }
    return rows;
  }

  long set_pixel_calls = 0;
  long fills = 0;

 private:
  const int width_, height_;
  std::vector<Rgb> pixels_;
};

}  // namespace dashboard_test

#endif  // AIR_DISPLAY_TESTS_SUPPORT_PIXEL_CANVAS_H
