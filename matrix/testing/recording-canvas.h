// A canvas for tests that keeps every SetPixel call, inside it or not.
#ifndef MATRIX_TESTS_RECORDING_CANVAS_H
#define MATRIX_TESTS_RECORDING_CANVAS_H

#include <stdint.h>

#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "canvas.h"

namespace testing_support {
using namespace rgb_matrix;  // The library's names, as in its tests.

struct PixelCall {
  int x, y;
  uint8_t r, g, b;
  bool operator==(const PixelCall &o) const {
    return std::tie(x, y, r, g, b) == std::tie(o.x, o.y, o.r, o.g, o.b);
  }
};

class RecordingCanvas : public Canvas {
 public:
  RecordingCanvas(int width, int height) : width_(width), height_(height) {}
  int width() const override { return width_; }
  int height() const override { return height_; }
  void SetPixel(int x, int y, uint8_t r, uint8_t g, uint8_t b) override {
    calls.push_back({x, y, r, g, b});
  }
  void Clear() override { calls.clear(); }
  void Fill(uint8_t, uint8_t, uint8_t) override {}

  // The positions set, each once.
  std::set<std::pair<int, int>> Positions() const {
    std::set<std::pair<int, int>> result;
    for (const PixelCall &p : calls) result.insert({p.x, p.y});
    return result;
  }
  // The positions set to colour (r, g, b).
  std::set<std::pair<int, int>> PositionsOf(uint8_t r, uint8_t g,
                                            uint8_t b) const {
    std::set<std::pair<int, int>> result;
    for (const PixelCall &p : calls) {
      if (p.r == r && p.g == g && p.b == b) result.insert({p.x, p.y});
    }
    return result;
  }
  // Rows of '#' (set) and '.' over the box [x0, x0 + w) x [y0, y0 + h).
  std::vector<std::string> Picture(int x0, int y0, int w, int h) const {
    std::vector<std::string> rows(h, std::string(w, '.'));
    for (const PixelCall &p : calls) {
      if (p.x >= x0 && p.x < x0 + w && p.y >= y0 && p.y < y0 + h) {
        rows[p.y - y0][p.x - x0] = '#';
      }
    }
    return rows;
  }

  std::vector<PixelCall> calls;

 private:
  const int width_, height_;
};

}  // namespace testing_support

#endif  // MATRIX_TESTS_RECORDING_CANVAS_H
