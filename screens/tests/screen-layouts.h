// The screens as the tests expect them, in the order the programs draw.
#ifndef SCREENS_TESTS_SCREEN_LAYOUTS_H
#define SCREENS_TESTS_SCREEN_LAYOUTS_H

#include <string>
#include <vector>

#include "testing/panel-picture.h"

namespace screens_testing {

const rgb_matrix::Color kCyan(0, 255, 255), kWhite(255, 255, 255),
    kYellow(255, 255, 0);

// With the 6x9 and 9x18B fonts: labels on row 6, values on 20, fixed words
// on 30, and 32 lower in the bottom band.
inline std::vector<testing_support::ScreenText> PanelLabelTexts(
    const std::string (&values)[4]) {
  return {
      {0, 6, false, kCyan, "PM10 µg/m³"},
      {0, 20, true, kWhite, values[0]},
      {0, 30, false, kYellow, "PLOUF"},
      {64, 6, false, kCyan, "PM2.5 µg/m³"},
      {64, 20, true, kWhite, values[1]},
      {64, 30, false, kYellow, "DEGRADE"},
      {0, 38, false, kCyan, "PM2.5 µg/m³"},
      {0, 52, true, kWhite, values[2]},
      {0, 62, false, kYellow, "DEGRADE"},
      {64, 38, false, kCyan, "CO₂ ppm"},
      {64, 52, true, kWhite, values[3]},
      {64, 62, false, kYellow, "DEGRADE"},
  };
}

inline std::vector<testing_support::ScreenText> WelcomeTexts(
    const std::string &first_line) {
  return {{10, 20, true, kCyan, first_line}, {10, 50, true, kWhite, "Brizel"}};
}

}  // namespace screens_testing

#endif  // SCREENS_TESTS_SCREEN_LAYOUTS_H
