// Maps a whole visible canvas through a pixel mapper, for the mapper tests.
#ifndef MATRIX_TESTS_MAPPING_GEOMETRY_H
#define MATRIX_TESTS_MAPPING_GEOMETRY_H

#include <set>
#include <utility>

#include "pixel-mapper.h"

namespace testing_support {
using namespace rgb_matrix;  // The library's names, as in its tests.

// What a mapper makes of a matrix_width x matrix_height canvas.
struct MappedGeometry {
  bool accepted = false;
  int visible_width = 0;
  int visible_height = 0;
  int outside = 0;     // Visible pixels mapped outside the matrix.
  int collisions = 0;  // Visible pixels mapped where another one already is.
  std::set<std::pair<int, int>> covered;  // Matrix positions reached.
};

inline MappedGeometry MapWholeCanvas(const PixelMapper &mapper,
                                     int matrix_width, int matrix_height) {
  MappedGeometry result;
  result.accepted =
      mapper.GetSizeMapping(matrix_width, matrix_height, &result.visible_width,
                            &result.visible_height);
  if (!result.accepted) return result;
  for (int y = 0; y < result.visible_height; ++y) {
    for (int x = 0; x < result.visible_width; ++x) {
      int mx = -1, my = -1;
      mapper.MapVisibleToMatrix(matrix_width, matrix_height, x, y, &mx, &my);
      if (mx < 0 || my < 0 || mx >= matrix_width || my >= matrix_height) {
        ++result.outside;
      } else if (!result.covered.insert({mx, my}).second) {
        ++result.collisions;
      }
    }
  }
  return result;
}

inline std::pair<int, int> MapPoint(const PixelMapper &mapper, int matrix_width,
                                    int matrix_height, int x, int y) {
  int mx = -1, my = -1;
  mapper.MapVisibleToMatrix(matrix_width, matrix_height, x, y, &mx, &my);
  return {mx, my};
}

}  // namespace testing_support

#endif  // MATRIX_TESTS_MAPPING_GEOMETRY_H
