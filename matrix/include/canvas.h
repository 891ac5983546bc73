// A drawing surface: the matrix and its frames implement it, the drawing
// functions in graphics.h work on any of them.
#ifndef RGBMATRIX_CANVAS_H
#define RGBMATRIX_CANVAS_H

#include <stdint.h>

namespace rgb_matrix {

class Canvas {
 public:
  virtual ~Canvas() {}
  virtual int width() const = 0;
  virtual int height() const = 0;
  // Pixels outside 0..width()-1 x 0..height()-1 are ignored.
  virtual void SetPixel(int x, int y, uint8_t red, uint8_t green,
                        uint8_t blue) = 0;
  virtual void Clear() = 0;
  virtual void Fill(uint8_t red, uint8_t green, uint8_t blue) = 0;
};

}  // namespace rgb_matrix

#endif  // RGBMATRIX_CANVAS_H
