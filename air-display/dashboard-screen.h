// The screen of air-display: four quadrants (PM10, PM2.5, PM1, CO2), each
// with a label, the value in the large font and a coloured status word.
#ifndef AIR_DISPLAY_DASHBOARD_SCREEN_H
#define AIR_DISPLAY_DASHBOARD_SCREEN_H

#include <string>

#include "canvas.h"
#include "led-matrix.h"
#include "panel-frames.h"
#include "station-rating.h"

namespace air_display {

// What is on the screen now, so that an update repaints only what changed.
struct SensorData {
  float pm10 = 0, pm25 = 0, pm1 = 0, co2 = 0;
  std::string pm10_text, pm25_text, pm1_text, co2_text;
  std::string pm10_status, pm25_status, pm1_status, co2_status;
  rgb_matrix::Color pm10_color, pm25_color, pm1_color, co2_color;
};

// Clears the canvas and paints the four labels.
void setup_screen(rgb_matrix::Canvas *canvas);

// Paints the values and status words that differ from `data`, and notes
// them in `data`. Afterwards every label, value and status word on the
// canvas is whole, and nothing of a replaced text remains. True when
// anything was painted. A quantity not yet read shows no value and no
// status word.
bool update_screen_values(rgb_matrix::Canvas *canvas, SensorData &data,
                          station::Reading pm10, station::Reading pm25,
                          station::Reading pm1, station::Reading co2);

// The same through the panel's frames: painted on the spare frame, then
// shown. The labels on a cleared frame.
void ShowSetupScreen(station::PanelFrames *frames);
// The spare frame gets the picture on the panel, the changed texts are
// repainted on it, and it is shown when anything was; true then.
bool ShowScreenValues(station::PanelFrames *frames, SensorData &data,
                      station::Reading pm10, station::Reading pm25,
                      station::Reading pm1, station::Reading co2);

}  // namespace air_display

#endif  // AIR_DISPLAY_DASHBOARD_SCREEN_H
