// The four-quadrant dashboard of air-display and air-file-display: PM10 top
// left, PM2.5 top right, PM1 bottom left, CO2 bottom right, each a label,
// the value in the large font and a status word, on rows that follow from
// the fonts.
#ifndef STATION_DASHBOARD_LAYOUT_H
#define STATION_DASHBOARD_LAYOUT_H

#include "graphics.h"
#include "station-rating.h"

namespace station {

constexpr int kQuadrantWidth = 64;
constexpr int kBottomBand = 33;  // Rows from the top band to the bottom one.

struct DashboardQuadrant {
  Quantity quantity;
  const char *name;   // As the console lines name it: "PM2.5".
  const char *label;  // UTF-8.
  int x;              // First column.
  int band;           // 0 or kBottomBand.
};

extern const DashboardQuadrant kDashboardQuadrants[4];

// Baselines of the top band; the bottom band adds kBottomBand.
struct DashboardRows {
  int label, value, status;
};

// label = small baseline - 1, value = large baseline + label + 1,
// status = label + value + 4 (6, 21 and 31 with the 6x9 and 9x18B fonts).
DashboardRows LayoutRows(const rgb_matrix::Font &small,
                         const rgb_matrix::Font &large);

}  // namespace station

#endif  // STATION_DASHBOARD_LAYOUT_H
