// The dashboard as the tests expect it: every text with its place, colour
// and font, in the order the program draws them.
#ifndef AIR_FILE_DISPLAY_TESTS_EXPECTED_DASHBOARD_H
#define AIR_FILE_DISPLAY_TESTS_EXPECTED_DASHBOARD_H

#include <string>
#include <vector>

#include "testing/panel-picture.h"

namespace air_file_display {

const rgb_matrix::Color kTestCyan(0, 255, 255), kTestWhite(255, 255, 255),
    kTestGreen(0, 255, 0), kTestYellow(255, 255, 0), kTestOrange(255, 165, 0),
    kTestRed(255, 0, 0);

struct ExpectedQuadrant {
  std::string value;
  std::string status;  // Empty: no status word.
  rgb_matrix::Color status_color;
};

// With the 6x9 and 9x18B fonts the rows are: labels 6, values 21, status
// words 31, and 33 lower in the bottom band.
inline std::vector<testing_support::ScreenText> DashboardTexts(
    const ExpectedQuadrant (&q)[4]) {
  using testing_support::ScreenText;
  std::vector<ScreenText> texts;
  const auto add_value_and_status = [&](int x, int band, int i) {
    texts.push_back({x, 21 + band, true, kTestWhite, q[i].value});
    if (!q[i].status.empty()) {
      texts.push_back({x, 31 + band, false, q[i].status_color, q[i].status});
    }
  };
  add_value_and_status(0, 0, 0);
  texts.push_back({0, 6, false, kTestCyan, "PM10 µg/m³"});
  texts.push_back({64, 6, false, kTestCyan, "PM2.5 µg/m³"});
  add_value_and_status(64, 0, 1);
  add_value_and_status(0, 33, 2);
  texts.push_back({0, 39, false, kTestCyan, "PM1 µg/m³"});
  add_value_and_status(64, 33, 3);
  texts.push_back({64, 39, false, kTestCyan, "CO₂ ppm"});
  return texts;
}

}  // namespace air_file_display

#endif  // AIR_FILE_DISPLAY_TESTS_EXPECTED_DASHBOARD_H
