// A matrix without GPIO: its frames live in memory only, so tests and
// benchmarks of frame contents need no board at all. It keeps the
// process's privileges.
#ifndef RGBMATRIX_TESTING_IN_MEMORY_MATRIX_H
#define RGBMATRIX_TESTING_IN_MEMORY_MATRIX_H

#include "led-matrix.h"

namespace testing_support {
using namespace rgb_matrix;  // The library's names, as in its tests.

inline RGBMatrix *InMemoryMatrix(int rows, int cols) {
  RGBMatrix::Options options;
  options.rows = rows;
  options.cols = cols;
  RuntimeOptions runtime;
  runtime.do_gpio_init = false;
  runtime.drop_privileges = 0;  // The test process keeps its user.
  return RGBMatrix::CreateFromOptions(options, runtime);
}

}  // namespace testing_support

#endif  // RGBMATRIX_TESTING_IN_MEMORY_MATRIX_H
