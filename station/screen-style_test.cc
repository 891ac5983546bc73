// The screens' one rectangle fill.
#include "screen-style.h"

#include <gtest/gtest.h>

#include "testing/memory-canvas.h"

namespace station {
namespace {

using testing_support::MemoryCanvas;
using testing_support::Rgb;

// Columns x0..x1-1 of rows y0..y1-1, on a 6 x 4 canvas; the rest stays dark.
TEST(FillRect, FillsTheColumnsAndRowsUpToTheEnds) {
  const struct {
    int x0, y0, x1, y1;
    const char *picture;
  } kCases[] = {
      {1, 1, 3, 2, "......\n.##...\n......\n......\n"},
      {0, 0, 6, 4, "######\n######\n######\n######\n"},
      {4, 2, 5, 4, "......\n......\n....#.\n....#.\n"},
      {2, 1, 2, 3, "......\n......\n......\n......\n"},  // No columns.
      {3, 3, 1, 1, "......\n......\n......\n......\n"},  // Ends first.
      {-2, -1, 1, 1, "#.....\n......\n......\n......\n"},  // Cut by the canvas.
  };
  for (const auto &c : kCases) {
    MemoryCanvas canvas(6, 4);
    FillRect(&canvas, c.x0, c.y0, c.x1, c.y1, kOrange);
    EXPECT_EQ(canvas.Picture(0, 0, 6, 4), c.picture)
        << c.x0 << "," << c.y0 << " to " << c.x1 << "," << c.y1;
  }
}

TEST(FillRect, SetsTheColourColumnByColumn) {
  MemoryCanvas canvas(6, 4);
  FillRect(&canvas, 2, 1, 4, 3, kCyan);
  ASSERT_EQ(canvas.writes().size(), 4u);
  const int kOrder[][2] = {{2, 1}, {2, 2}, {3, 1}, {3, 2}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(canvas.writes()[i].x, kOrder[i][0]) << i;
    EXPECT_EQ(canvas.writes()[i].y, kOrder[i][1]) << i;
    EXPECT_EQ(canvas.writes()[i].color, Rgb(0, 255, 255)) << i;
  }
}

}  // namespace
}  // namespace station
