/*
 * Holds the dashboard's quadrant table and derives its text rows from the font baselines.
 */
#include "dashboard-layout.h"

namespace station {

const DashboardQuadrant kDashboardQuadrants[4] = {
    {Quantity::kPm10, "PM10", "PM10 \u00b5g/m\u00b3", 0, 0},
    {Quantity::kPm25, "PM2.5", "PM2.5 \u00b5g/m\u00b3", kQuadrantWidth, 0},
    {Quantity::kPm1, "PM1", "PM1 \u00b5g/m\u00b3", 0, kBottomBand},
    {Quantity::kCo2, "CO2", "CO\u2082 ppm", kQuadrantWidth, kBottomBand},
};

DashboardRows LayoutRows(const rgb_matrix::Font &small,
                         const rgb_matrix::Font &large) {
  DashboardRows rows;
  // Each row builds on the ones before it, so the assignments must keep this order.
  rows.label = small.baseline() - 1;
  rows.value = large.baseline() + rows.label + 1;
  rows.status = rows.label + rows.value + 4;
  return rows;
}

}  // namespace station
