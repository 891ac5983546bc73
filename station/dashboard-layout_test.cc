#include "dashboard-layout.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/panel-picture.h"

namespace {

using station::Quantity;

TEST(DashboardLayout, FourQuadrants) {
  const struct {
    Quantity quantity;
    const char *name, *label;
    int x, band;
  } expected[4] = {
      {Quantity::kPm10, "PM10", "PM10 \u00b5g/m\u00b3", 0, 0},
      {Quantity::kPm25, "PM2.5", "PM2.5 \u00b5g/m\u00b3", 64, 0},
      {Quantity::kPm1, "PM1", "PM1 \u00b5g/m\u00b3", 0, 33},
      {Quantity::kCo2, "CO2", "CO\u2082 ppm", 64, 33},
  };
  for (int i = 0; i < 4; ++i) {
    const station::DashboardQuadrant &q = station::kDashboardQuadrants[i];
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(expected[i].quantity, q.quantity);
    EXPECT_STREQ(expected[i].name, q.name);
    EXPECT_STREQ(expected[i].label, q.label);
    EXPECT_EQ(expected[i].x, q.x);
    EXPECT_EQ(expected[i].band, q.band);
  }
  EXPECT_EQ(64, station::kQuadrantWidth);
}

// With small baseline 7 and large baseline 14: labels on 6, values on
// 6 + 14 + 1 = 21, status words on 6 + 21 + 4 = 31.
TEST(DashboardLayout, RowsFromTheStationFonts) {
  testing_support::BuildFonts fonts;
  ASSERT_TRUE(fonts.Load());
  ASSERT_EQ(7, fonts.small.baseline());
  ASSERT_EQ(14, fonts.large.baseline());
  const station::DashboardRows rows =
      station::LayoutRows(fonts.small, fonts.large);
  EXPECT_EQ(6, rows.label);
  EXPECT_EQ(21, rows.value);
  EXPECT_EQ(31, rows.status);
}

// Other fonts move the rows: the large font (baseline 14) as the small one
// and the small (7) as the large give 13, 7 + 13 + 1 = 21, 13 + 21 + 4 = 38.
TEST(DashboardLayout, RowsFollowTheFonts) {
  testing_support::BuildFonts fonts;
  ASSERT_TRUE(fonts.Load());
  const station::DashboardRows rows =
      station::LayoutRows(fonts.large, fonts.small);
  EXPECT_EQ(13, rows.label);
  EXPECT_EQ(21, rows.value);
  EXPECT_EQ(38, rows.status);
}

}  // namespace
