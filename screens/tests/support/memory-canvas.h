// An in-memory canvas for the programs' tests: keeps the picture and the
// order in which pixels were set since the last Clear().
#ifndef SCREENS_TESTS_SUPPORT_MEMORY_CANVAS_H
#define SCREENS_TESTS_SUPPORT_MEMORY_CANVAS_H

#include <vector>

#include "canvas.h"
#include "led-matrix.h"

namespace program_testing {

// One accepted SetPixel call, kept in call order, so repeated writes to a pixel each have an
// entry.
struct PixelWrite {
  int x, y;
  rgb_matrix::Color color;
};

inline bool SameColor(const rgb_matrix::Color &a, const rgb_matrix::Color &b) {
  return a.r == b.r && a.g == b.g && a.b == b.b;
}

class MemoryCanvas : public rgb_matrix::Canvas {
 public:
  MemoryCanvas(int width, int height)
      : width_(width), height_(height), pixels_(width * height) {}

  int width() const override { return width_; }
  int height() const override { return height_; }
  void SetPixel(int x, int y, uint8_t r, uint8_t g, uint8_t b) override {
    // Pixels outside the canvas are dropped and not logged, so text may run over an edge.
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    // Rows are stored one after another: on a 128-wide canvas, (3, 2) is at 2 * 128 + 3 = 259.
    pixels_[y * width_ + x] = rgb_matrix::Color(r, g, b);
    writes_.push_back({x, y, rgb_matrix::Color(r, g, b)});
  }
  void Clear() override { Fill(0, 0, 0); }
  void Fill(uint8_t r, uint8_t g, uint8_t b) override {
    pixels_.assign(pixels_.size(), rgb_matrix::Color(r, g, b));
    // A fill starts the log afresh and is not itself logged.
    writes_.clear();
  }

  // Unlike SetPixel this does not check its range, so x and y must lie on the canvas.
  rgb_matrix::Color At(int x, int y) const { return pixels_[y * width_ + x]; }
  // Also true for a canvas of size 0 x 0, which has no pixels.
  bool IsBlack() const {
    for (const rgb_matrix::Color &c : pixels_) {
      if (c.r || c.g || c.b) return false;
    }
    return true;
  }
  const std::vector<PixelWrite> &writes() const { return writes_; }

 private:
  int width_, height_;
  std::vector<rgb_matrix::Color> pixels_;
  std::vector<PixelWrite> writes_;
};

}  // namespace program_testing

#endif  // SCREENS_TESTS_SUPPORT_MEMORY_CANVAS_H
