#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <utility>

#include "mapping-geometry.h"
#include "multiplex-mappers-internal.h"

namespace rgb_matrix {
namespace {

using internal::GetRegisteredMultiplexMappers;
using internal::MultiplexMapper;
using testing::MappedGeometry;
using testing::MapPoint;
using testing::MapWholeCanvas;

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
    int cols, rows;  // 32 x 16 after EditColsRows.
  };
  const Case kCases[] = {
      {"Stripe", 64, 8},
      {"Checkered", 64, 8},
      {"Spiral", 64, 8},
      {"ZStripe", 64, 8},
      {"ZnMirrorZStripe", 64, 8},
      {"coreman", 64, 8},
      {"Kaler2Scan", 128, 4},
      {"ZStripeUneven", 64, 8},
      {"P10-128x4-Z", 128, 4},
      {"QiangLiQ8", 64, 8},
      {"InversedZStripe", 64, 8},
      {"P10Outdoor1R1G1-1", 64, 8},
      {"P10Outdoor1R1G1-2", 64, 8},
      {"P10Outdoor1R1G1-3", 64, 8},
      {"P10CoremanMapper", 128, 4},
      {"P8Outdoor1R1G1", 64, 8},
      {"FlippedStripe", 64, 8},
      {"P10Outdoor32x16HalfScan", 128, 4},
      {"P10Outdoor32x16QuarterScanMapper", 128, 8},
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
