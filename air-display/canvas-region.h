// Rectangles of a canvas: where a text paints, and a canvas that keeps
// drawing inside a column range.
#ifndef AIR_DISPLAY_CANVAS_REGION_H
#define AIR_DISPLAY_CANVAS_REGION_H

#include <stdint.h>

#include "canvas.h"
#include "graphics.h"

namespace air_display {

// Columns x0..x1-1, rows y0..y1-1; empty when x0 >= x1 or y0 >= y1.
struct Rect {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty() const { return x0 >= x1 || y0 >= y1; }
  bool Intersects(const Rect &o) const;
};

// Forwards only the pixels of columns [first_column, end_column) to the
// canvas beneath.
class ColumnClip : public rgb_matrix::Canvas {
 public:
  ColumnClip(rgb_matrix::Canvas *canvas, int first_column, int end_column)
      : canvas_(canvas), first_(first_column), end_(end_column) {}
  int width() const override { return canvas_->width(); }
  int height() const override { return canvas_->height(); }
  void SetPixel(int x, int y, uint8_t red, uint8_t green,
                uint8_t blue) override {
    if (x >= first_ && x < end_) canvas_->SetPixel(x, y, red, green, blue);
  }
  // Only the columns of the clip.
  void Clear() override { Fill(0, 0, 0); }
  void Fill(uint8_t red, uint8_t green, uint8_t blue) override;

  int first_column() const { return first_; }
  int end_column() const { return end_; }

 private:
  rgb_matrix::Canvas *const canvas_;
  const int first_, end_;
};

// The rectangle that DrawText with a background colour paints on `canvas`
// for `text` at pen x and baseline y, cut to the clip's columns.
Rect TextBox(const ColumnClip &canvas, const rgb_matrix::Font &font, int x,
             int y, const char *text);

}  // namespace air_display

#endif  // AIR_DISPLAY_CANVAS_REGION_H
