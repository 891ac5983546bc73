#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <utility>
#include <vector>

#include "multiplex-mappers-internal.h"
#include "testing/mapping-geometry.h"

namespace rgb_matrix {
namespace {

using internal::GetRegisteredMultiplexMappers;
using internal::MultiplexMapper;
using testing_support::MappedGeometry;
using testing_support::MapPoint;
using testing_support::MapWholeCanvas;

const MultiplexMapper *Mapper(const char *name) {
  for (const MultiplexMapper *m : GetRegisteredMultiplexMappers()) {
    if (strcmp(m->GetName(), name) == 0) return m;
  }
  ADD_FAILURE() << "no multiplex mapper " << name;
  return NULL;
}

// The matrix geometry that a chain x parallel arrangement of panels of
// cols x rows becomes once the mapper has edited the panel size.
struct Physical {
  int width;
  int height;
};
Physical Prepare(const MultiplexMapper &mapper, int cols, int rows, int chain,
                 int parallel) {
  mapper.EditColsRows(&cols, &rows);
  return {cols * chain, rows * parallel};
}

TEST(MultiplexMappers, NumberedListAndItsPanelGeometry) {
  struct Case {
    const char *name;
    int cols, rows;                  // A 32 x 16 panel after EditColsRows.
    int visible_width, visible_height;  // What that frame store shows.
  };
  const Case kCases[] = {
      {"Stripe", 64, 8, 32, 16},
      {"Checkered", 64, 8, 32, 16},
      {"Spiral", 64, 8, 32, 16},
      {"ZStripe", 64, 8, 32, 16},
      {"ZnMirrorZStripe", 64, 8, 32, 16},
      {"coreman", 64, 8, 32, 16},
      {"Kaler2Scan", 128, 4, 32, 16},
      {"ZStripeUneven", 64, 8, 32, 16},
      {"P10-128x4-Z", 128, 4, 32, 16},
      {"QiangLiQ8", 64, 8, 32, 16},
      {"InversedZStripe", 64, 8, 32, 16},
      {"P10Outdoor1R1G1-1", 64, 8, 32, 16},
      {"P10Outdoor1R1G1-2", 64, 8, 32, 16},
      {"P10Outdoor1R1G1-3", 64, 8, 32, 16},
      {"P10CoremanMapper", 128, 4, 32, 16},
      {"P8Outdoor1R1G1", 64, 8, 32, 16},
      {"FlippedStripe", 64, 8, 32, 16},
      {"P10Outdoor32x16HalfScan", 128, 4, 32, 16},
      {"P10Outdoor32x16QuarterScanMapper", 128, 8, 32, 32},
  };
  const internal::MuxMapperList &list = GetRegisteredMultiplexMappers();
  ASSERT_EQ(list.size(), sizeof(kCases) / sizeof(kCases[0]));
  for (size_t i = 0; i < list.size(); ++i) {
    SCOPED_TRACE(kCases[i].name);
    EXPECT_STREQ(list[i]->GetName(), kCases[i].name);
    int cols = 32, rows = 16;
    list[i]->EditColsRows(&cols, &rows);
    EXPECT_EQ(cols, kCases[i].cols);
    EXPECT_EQ(rows, kCases[i].rows);
    int width = 0, height = 0;
    EXPECT_TRUE(list[i]->GetSizeMapping(cols, rows, &width, &height));
    EXPECT_EQ(width, kCases[i].visible_width);
    EXPECT_EQ(height, kCases[i].visible_height);
  }
}

// Every visible pixel of a 2 x 2 arrangement of panels lands inside the
// physical geometry, and no two land on one LED: the mapping is a
// rearrangement of all LEDs.
TEST(MultiplexMappers, EveryMapperRearrangesAllLedsOfItsPanels) {
  struct Case {
    const char *name;
    int cols, rows;
  };
  const Case kCases[] = {
      {"Stripe", 32, 16},
      {"Checkered", 32, 16},
      {"Spiral", 32, 16},
      {"ZStripe", 32, 16},
      {"ZnMirrorZStripe", 32, 16},
      {"coreman", 32, 32},
      {"coreman", 64, 32},
      {"Kaler2Scan", 32, 16},
      {"Kaler2Scan", 32, 32},
      {"ZStripeUneven", 32, 16},
      {"P10-128x4-Z", 32, 16},
      {"QiangLiQ8", 32, 20},
      {"QiangLiQ8", 40, 20},
      {"InversedZStripe", 32, 16},
      {"P10Outdoor1R1G1-1", 32, 16},
      {"P10Outdoor1R1G1-2", 32, 16},
      {"P10Outdoor1R1G1-3", 32, 16},
      {"P10CoremanMapper", 32, 16},
      {"P8Outdoor1R1G1", 40, 20},
      {"FlippedStripe", 32, 16},
      {"FlippedStripe", 64, 32},
      {"P10Outdoor32x16HalfScan", 32, 16},
      {"P10Outdoor32x16QuarterScanMapper", 32, 16},
  };
  for (const Case &c : kCases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.cols) + "x" +
                 std::to_string(c.rows));
    const MultiplexMapper *mapper = Mapper(c.name);
    ASSERT_NE(mapper, nullptr);
    const Physical physical = Prepare(*mapper, c.cols, c.rows, 2, 2);
    const MappedGeometry g =
        MapWholeCanvas(*mapper, physical.width, physical.height);
    ASSERT_TRUE(g.accepted);
    EXPECT_EQ(g.visible_width, 2 * c.cols);
    EXPECT_EQ(g.outside, 0);
    EXPECT_EQ(g.collisions, 0);
    EXPECT_EQ(g.covered.size(),
              static_cast<size_t>(physical.width) * physical.height);
  }
}

TEST(MultiplexMappers, KnownPositions) {
  struct Case {
    const char *name;
    int cols, rows, chain;
    int x, y;
    std::pair<int, int> expected;
  };
  const Case kCases[] = {
      {"Stripe", 32, 16, 1, 0, 0, {32, 0}},
      {"Stripe", 32, 16, 1, 0, 4, {0, 0}},
      {"Stripe", 32, 16, 1, 0, 8, {32, 4}},
      {"Stripe", 32, 16, 1, 0, 12, {0, 4}},
      {"Stripe", 32, 16, 2, 32, 0, {96, 0}},
      {"FlippedStripe", 32, 16, 1, 0, 0, {0, 0}},
      {"FlippedStripe", 32, 16, 1, 0, 4, {32, 0}},
      {"Kaler2Scan", 32, 16, 1, 1, 0, {70, 0}},
      {"Kaler2Scan", 32, 16, 1, 1, 2, {73, 0}},
      {"ZStripe", 32, 16, 1, 0, 0, {0, 0}},
      {"ZStripe", 32, 16, 1, 0, 4, {8, 0}},
      {"ZStripeUneven", 32, 16, 1, 0, 0, {8, 0}},
      {"ZStripeUneven", 32, 16, 1, 0, 4, {0, 0}},
      {"InversedZStripe", 32, 16, 1, 0, 0, {15, 0}},
      {"InversedZStripe", 32, 16, 1, 7, 0, {8, 0}},
      {"InversedZStripe", 32, 16, 1, 0, 4, {0, 0}},
      {"P10Outdoor32x16QuarterScanMapper", 32, 16, 1, 0, 0, {24, 0}},
      {"P10Outdoor32x16QuarterScanMapper", 32, 16, 1, 0, 16, {24, 4}},
      {"P10-128x4-Z", 32, 16, 1, 0, 0, {127, 3}},
      {"P10-128x4-Z", 32, 16, 1, 8, 2, {80, 3}},
  };
  for (const Case &c : kCases) {
    SCOPED_TRACE(std::string(c.name) + " (" + std::to_string(c.x) + ", " +
                 std::to_string(c.y) + ")");
    const MultiplexMapper *mapper = Mapper(c.name);
    ASSERT_NE(mapper, nullptr);
    const Physical physical = Prepare(*mapper, c.cols, c.rows, c.chain, 1);
    EXPECT_EQ(MapPoint(*mapper, physical.width, physical.height, c.x, c.y),
              c.expected);
  }
}

// The wiring of one panel, pixel by pixel: for each mapper a few pixels
// that tell its branches apart (stripes, checks, tile rows, reversed runs),
// each worked out by hand from the wiring's description.
TEST(MultiplexMappers, WiringOfEveryMapper) {
  struct Pixel {
    int x, y;    // Visible, inside the panel.
    int mx, my;  // Where the wiring puts it.
  };
  struct Case {
    const char *name;
    int cols, rows;
    std::vector<Pixel> pixels;
  };
  const Case kCases[] = {
      // Stripes of a quarter of the rows: top stripes to the right half.
      {"Stripe", 32, 16,
       {{0, 0, 32, 0}, {31, 3, 63, 3}, {0, 4, 0, 0}, {5, 9, 37, 5},
        {20, 13, 20, 5}}},
      {"FlippedStripe", 32, 16,
       {{0, 0, 0, 0}, {31, 3, 31, 3}, {0, 4, 32, 0}, {5, 9, 5, 5},
        {20, 13, 52, 5}}},
      // Top left, top right, bottom left, bottom right checks.
      {"Checkered", 32, 16,
       {{0, 0, 16, 0}, {16, 0, 48, 0}, {20, 0, 52, 0}, {5, 4, 5, 0},
        {20, 5, 36, 1}, {3, 9, 19, 5}, {17, 13, 33, 5}}},
      // Top stripes run backwards, bottom ones forwards, a quarter apart.
      {"Spiral", 32, 16,
       {{0, 0, 7, 0}, {7, 0, 0, 0}, {9, 1, 22, 1}, {0, 4, 8, 0},
        {7, 4, 15, 0}, {30, 12, 62, 4}}},
      {"ZStripe", 32, 16,
       {{0, 0, 0, 0}, {9, 2, 17, 2}, {0, 4, 8, 0}, {9, 6, 25, 2},
        {3, 9, 3, 5}}},
      {"ZnMirrorZStripe", 32, 16,
       {{3, 0, 3, 0}, {4, 0, 12, 0}, {3, 4, 7, 0}, {12, 5, 24, 1},
        {4, 9, 12, 5}}},
      {"ZStripeUneven", 32, 16,
       {{0, 0, 8, 0}, {9, 2, 25, 2}, {0, 4, 0, 0}, {9, 6, 17, 2},
        {3, 13, 3, 5}}},
      {"InversedZStripe", 32, 16,
       {{0, 0, 15, 0}, {4, 0, 11, 0}, {7, 0, 8, 0}, {9, 1, 30, 1},
        {0, 4, 0, 0}, {9, 5, 17, 1}, {3, 8, 12, 4}}},
      // Rows 0-7 and 16-23 in halves of the panel, the others in checks.
      {"coreman", 32, 32,
       {{0, 0, 0, 0}, {20, 3, 36, 3}, {3, 7, 3, 7}, {5, 8, 21, 0},
        {20, 12, 52, 4}, {3, 16, 3, 8}, {3, 17, 3, 9}, {20, 28, 52, 12}}},
      {"Kaler2Scan", 32, 16,
       {{0, 0, 71, 0}, {1, 0, 70, 0}, {1, 2, 73, 0}, {9, 5, 22, 1},
        {3, 9, 68, 3}, {15, 14, 31, 2}}},
      {"P10-128x4-Z", 32, 16,
       {{0, 0, 127, 3}, {9, 1, 94, 2}, {8, 2, 80, 3}, {3, 5, 108, 2},
        {9, 7, 65, 2}, {0, 8, 127, 1}, {1, 9, 126, 0}, {17, 14, 33, 1}}},
      {"QiangLiQ8", 32, 20,
       {{0, 0, 4, 0}, {5, 3, 13, 3}, {5, 6, 9, 1}, {9, 12, 21, 7},
        {2, 17, 2, 7}, {0, 19, 0, 9}}},
      {"P10Outdoor1R1G1-1", 32, 16,
       {{0, 0, 15, 0}, {9, 1, 30, 1}, {0, 4, 7, 0}, {10, 6, 21, 2},
        {3, 9, 12, 5}}},
      {"P10Outdoor1R1G1-2", 32, 16,
       {{0, 0, 7, 0}, {9, 1, 22, 1}, {0, 4, 8, 0}, {10, 6, 26, 2},
        {3, 13, 11, 5}}},
      {"P10Outdoor1R1G1-3", 32, 16,
       {{0, 0, 0, 0}, {9, 1, 17, 1}, {0, 4, 15, 0}, {10, 6, 29, 2},
        {3, 13, 12, 5}}},
      // Bands of 5 rows; the picture's top row is the wiring's last.
      {"P8Outdoor1R1G1", 40, 20,
       {{0, 0, 79, 9}, {9, 3, 62, 6}, {0, 5, 64, 9}, {10, 7, 50, 7},
        {3, 12, 76, 2}, {39, 19, 7, 0}}},
      {"P10CoremanMapper", 32, 16,
       {{0, 0, 72, 0}, {5, 1, 77, 1}, {9, 2, 81, 0}, {3, 4, 11, 0},
        {13, 7, 21, 1}, {30, 9, 126, 3}}},
      {"P10Outdoor32x16HalfScan", 32, 16,
       {{0, 0, 31, 0}, {1, 0, 30, 0}, {0, 2, 16, 0}, {9, 3, 49, 1},
        {3, 5, 12, 1}, {3, 7, 3, 1}, {12, 9, 59, 3}}},
      {"P10Outdoor32x16QuarterScanMapper", 32, 16,
       {{0, 0, 24, 0}, {9, 2, 57, 2}, {3, 5, 19, 1}, {17, 11, 73, 3},
        {30, 15, 102, 3}}},
  };
  ASSERT_EQ(sizeof(kCases) / sizeof(kCases[0]),
            GetRegisteredMultiplexMappers().size());
  for (const Case &c : kCases) {
    const MultiplexMapper *mapper = Mapper(c.name);
    ASSERT_NE(mapper, nullptr);
    const Physical physical = Prepare(*mapper, c.cols, c.rows, 1, 1);
    for (const Pixel &p : c.pixels) {
      SCOPED_TRACE(std::string(c.name) + " (" + std::to_string(p.x) + ", " +
                   std::to_string(p.y) + ")");
      EXPECT_EQ(MapPoint(*mapper, physical.width, physical.height, p.x, p.y),
                std::make_pair(p.mx, p.my));
    }
  }
}

// Chained panels sit S panel widths apart in the frame store, parallel
// chains a panel height / S apart; the wiring inside a panel stays the same.
TEST(MultiplexMappers, PanelsOfAChainAndOfParallelChains) {
  struct Case {
    const char *name;
    int x, y;  // Visible, in a 3 x 2 arrangement of 32 x 16 panels.
    std::pair<int, int> expected;
  };
  const Case kCases[] = {
      {"Stripe", 64, 16, {128 + 32, 8}},   // (0, 0) of the third panel.
      {"Checkered", 84, 21, {128 + 36, 8 + 1}},   // (20, 5) of it.
      {"Kaler2Scan", 65, 16, {256 + 70, 4}},      // (1, 0) of it.
      // Its canvas is twice as tall: visible row 32 starts the second chain.
      {"P10Outdoor32x16QuarterScanMapper", 64, 32, {256 + 24, 8}},
  };
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.name);
    const MultiplexMapper *mapper = Mapper(c.name);
    ASSERT_NE(mapper, nullptr);
    const Physical physical = Prepare(*mapper, 32, 16, 3, 2);
    EXPECT_EQ(MapPoint(*mapper, physical.width, physical.height, c.x, c.y),
              c.expected);
  }
}

TEST(MultiplexMappers, QuarterScanShowsTwoPanelHeightsOnItsFrameStore) {
  const MultiplexMapper *mapper = Mapper("P10Outdoor32x16QuarterScanMapper");
  ASSERT_NE(mapper, nullptr);
  const Physical physical = Prepare(*mapper, 32, 16, 1, 1);
  EXPECT_EQ(physical.width, 128);
  EXPECT_EQ(physical.height, 8);
  int width = 0, height = 0;
  ASSERT_TRUE(mapper->GetSizeMapping(128, 8, &width, &height));
  EXPECT_EQ(width, 32);
  EXPECT_EQ(height, 32);
}

// Rows that a wiring does not define are reported outside the map (y -1),
// so that the matrix names them and leaves them dark.
TEST(MultiplexMappers, RowsWithoutWiringMapOutside) {
  struct Case {
    const char *name;
    int cols, rows;
    int undefined_per_panel;
    std::pair<int, int> sample, sample_expected;
  };
  const Case kCases[] = {
      // 16-row panel: rows 4..7 have a column but no row.
      {"coreman", 32, 16, 4 * 32, {3, 5}, {3, -1}},
      // 32-row panel: rows from 16 on are not wired.
      {"P10-128x4-Z", 32, 32, 16 * 32, {0, 16}, {0, -1}},
  };
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.name);
    const MultiplexMapper *mapper = Mapper(c.name);
    ASSERT_NE(mapper, nullptr);
    const Physical physical = Prepare(*mapper, c.cols, c.rows, 1, 1);
    const MappedGeometry g =
        MapWholeCanvas(*mapper, physical.width, physical.height);
    EXPECT_EQ(g.outside, c.undefined_per_panel);
    EXPECT_EQ(MapPoint(*mapper, physical.width, physical.height, c.sample.first,
                       c.sample.second),
              c.sample_expected);
  }
}

TEST(MultiplexMappers, AvailableListText) {
  EXPECT_EQ(CreateAvailableMultiplexString(GetRegisteredMultiplexMappers()),
            "1=Stripe; 2=Checkered; 3=Spiral; 4=ZStripe; 5=ZnMirrorZStripe; "
            "6=coreman; 7=Kaler2Scan; 8=ZStripeUneven; 9=P10-128x4-Z; "
            "10=QiangLiQ8; 11=InversedZStripe; 12=P10Outdoor1R1G1-1; "
            "13=P10Outdoor1R1G1-2; 14=P10Outdoor1R1G1-3; 15=P10CoremanMapper; "
            "16=P8Outdoor1R1G1; 17=FlippedStripe; 18=P10Outdoor32x16HalfScan; "
            "19=P10Outdoor32x16QuarterScanMapper");
  EXPECT_EQ(CreateAvailableMultiplexString({}), "");
}

}  // namespace
}  // namespace rgb_matrix
