// The small panel the tests of matrix creation make: 16 rows, 32 columns.
#ifndef RGBMATRIX_TESTS_SMALL_PANEL_H
#define RGBMATRIX_TESTS_SMALL_PANEL_H

#include "led-matrix.h"

namespace rgb_matrix {

inline RGBMatrix::Options SmallPanel() {
  RGBMatrix::Options o;
  o.rows = 16;
  o.cols = 32;
  return o;
}

}  // namespace rgb_matrix

#endif  // RGBMATRIX_TESTS_SMALL_PANEL_H
