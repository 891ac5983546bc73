// The one in-memory canvas of the programs' tests: keeps the picture, the
// pixels set since the last Clear() in their order, and counts the calls.
#ifndef STATION_TESTING_MEMORY_CANVAS_H
#define STATION_TESTING_MEMORY_CANVAS_H

#include <stdint.h>

#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "canvas.h"
#include "led-matrix.h"

namespace testing_support {

// A colour that compares and prints, for expectations.
struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
  Rgb() = default;
  Rgb(uint8_t red, uint8_t green, uint8_t blue) : r(red), g(green), b(blue) {}
  Rgb(const rgb_matrix::Color &c) : r(c.r), g(c.g), b(c.b) {}  // NOLINT
  operator rgb_matrix::Color() const { return rgb_matrix::Color(r, g, b); }
  bool dark() const { return r == 0 && g == 0 && b == 0; }
  friend bool operator==(const Rgb &a, const Rgb &o) {
    return std::tie(a.r, a.g, a.b) == std::tie(o.r, o.g, o.b);
  }
  friend bool operator!=(const Rgb &a, const Rgb &o) { return !(a == o); }
  friend std::ostream &operator<<(std::ostream &out, const Rgb &c) {
    return out << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b)
               << ")";
  }
};

inline bool SameColor(const rgb_matrix::Color &a, const rgb_matrix::Color &b) {
  return Rgb(a) == Rgb(b);
}

struct PixelWrite {
  int x, y;
  Rgb color;
};

class MemoryCanvas : public rgb_matrix::Canvas {
 public:
  // The station's panel by default.
  explicit MemoryCanvas(int width = 128, int height = 64)
      : width_(width), height_(height), pixels_(width * height) {}

  int width() const override { return width_; }
  int height() const override { return height_; }
  void SetPixel(int x, int y, uint8_t r, uint8_t g, uint8_t b) override {
    ++set_pixel_calls;
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    pixels_[y * width_ + x] = Rgb(r, g, b);
    writes_.push_back({x, y, Rgb(r, g, b)});
  }
  void Clear() override { Fill(0, 0, 0); }
  void Fill(uint8_t r, uint8_t g, uint8_t b) override {
    ++fills;
    pixels_.assign(pixels_.size(), Rgb(r, g, b));
    writes_.clear();
  }

  Rgb At(int x, int y) const { return pixels_[y * width_ + x]; }
  bool IsBlack() const {
    for (const Rgb &c : pixels_) {
      if (!c.dark()) return false;
    }
    return true;
  }
  // Rows of the rectangle as text: '.' dark, '#' lit, each row ended by a
  // line end.
  std::string Picture(int x0, int y0, int w, int h) const {
    std::string rows;
    for (int y = y0; y < y0 + h; ++y) {
      for (int x = x0; x < x0 + w; ++x) rows += At(x, y).dark() ? '.' : '#';
      rows += '\n';
    }
    return rows;
  }
  const std::vector<PixelWrite> &writes() const { return writes_; }

  long set_pixel_calls = 0;  // Inside the canvas or not.
  long fills = 0;            // Fill() and Clear().

 private:
  int width_, height_;
  std::vector<Rgb> pixels_;
  std::vector<PixelWrite> writes_;
};

}  // namespace testing_support

#endif  // STATION_TESTING_MEMORY_CANVAS_H
