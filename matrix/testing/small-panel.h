// The small panel the tests of matrix creation make: 16 rows, 32 columns.
#ifndef RGBMATRIX_TESTS_SMALL_PANEL_H
#define RGBMATRIX_TESTS_SMALL_PANEL_H

#include "led-matrix.h"

namespace testing_support {
using namespace rgb_matrix;  // The library's names, as in its tests.

inline RGBMatrix::Options SmallPanel() {
  RGBMatrix::Options o;
  o.rows = 16;
  o.cols = 32;
  return o;
}

}  // namespace testing_support

#endif  // RGBMATRIX_TESTS_SMALL_PANEL_H
