/*
 * Measures the box a text covers by letting the library draw it onto a canvas that only notes
 * pixel positions, and fills a limited range of columns. TextBox runs that measurement at the real
 * canvas size and then cuts the result to the clip's columns, so that boxes can be compared with
 * Intersects.
 */
#include "canvas-region.h"

#include <algorithm>
#include <climits>

namespace air_display {

namespace {

// Records the bounds of what is drawn on it; draws nothing.
class BoundsCanvas : public rgb_matrix::Canvas {
 public:
  BoundsCanvas(int width, int height) : width_(width), height_(height) {}
  int width() const override { return width_; }
  int height() const override { return height_; }
  void SetPixel(int x, int y, uint8_t, uint8_t, uint8_t) override {
    bounds_.x0 = std::min(bounds_.x0, x);
    bounds_.y0 = std::min(bounds_.y0, y);
    bounds_.x1 = std::max(bounds_.x1, x + 1);
    bounds_.y1 = std::max(bounds_.y1, y + 1);
  }
  void Clear() override {}
  void Fill(uint8_t, uint8_t, uint8_t) override {}
  const Rect &bounds() const { return bounds_; }

 private:
  const int width_, height_;
  // Starts inside out so that the first pixel sets all four edges: a pixel at (3, 5) gives x0 3,
  // x1 4, y0 5, y1 6. Without pixels the box stays empty.
  Rect bounds_{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
};

}  // namespace

bool Rect::Intersects(const Rect &o) const {
  return !empty() && !o.empty() && x0 < o.x1 && o.x0 < x1 && y0 < o.y1 &&
         o.y0 < y1;
}

void ColumnClip::Fill(uint8_t red, uint8_t green, uint8_t blue) {
  for (int x = std::max(first_, 0); x < std::min(end_, width()); ++x) {
    for (int y = 0; y < height(); ++y)
      canvas_->SetPixel(x, y, red, green, blue);
  }
}

Rect TextBox(const ColumnClip &canvas, const rgb_matrix::Font &font, int x,
             int y, const char *text) {
  BoundsCanvas bounds(canvas.width(), canvas.height());
  const rgb_matrix::Color black;
  rgb_matrix::DrawText(&bounds, font, x, y, black, &black, text, 0);
  Rect box = bounds.bounds();
  box.x0 = std::max(box.x0, canvas.first_column());
  box.x1 = std::min(box.x1, canvas.end_column());
  return box;
}

}  // namespace air_display
