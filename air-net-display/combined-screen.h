// The one screen of air-net-display: a title, PM2.5, PM10 and CO2 with
// their status words, two link squares, a line with both link states and
// the clock. Also the classification of a pollutant value.
#ifndef AIR_NET_DISPLAY_COMBINED_SCREEN_H
#define AIR_NET_DISPLAY_COMBINED_SCREEN_H

#include <string>

#include "canvas.h"
#include "led-matrix.h"
#include "panel-frames.h"
#include "station-rating.h"

namespace air_net_display {

// Colour and word of a value of "pm25", "pm10" or "co2"; any other key is
// white "UNKNOWN". A value that passes no test (NaN) takes the last class.
rgb_matrix::Color get_quality_color(float value, const std::string &pollutant);
std::string get_status_text(float value, const std::string &pollutant);

// The modem square (columns 100..107) and the Wi-Fi square (112..119), rows
// 2..7.
void draw_network_indicators(rgb_matrix::Canvas *canvas,
                             const std::string &network_status,
                             const std::string &wifi_status);

// Clears the canvas and paints the whole screen; true then. A value not read
// shows no value and no status word (its label stays). When a font does not
// load, or lacks a glyph of the texts, it says so, leaves the canvas as it
// was and returns false.
bool draw_combined_screen(rgb_matrix::Canvas *canvas, station::Reading pm25,
                          station::Reading pm10, station::Reading co2,
                          const std::string &network_status,
                          const std::string &wifi_status);

// The same on the panel's spare frame, which is then shown; when nothing
// was painted the panel keeps its picture. True when shown.
bool ShowCombinedScreen(station::PanelFrames *frames, station::Reading pm25,
                        station::Reading pm10, station::Reading co2,
                        const std::string &network_status,
                        const std::string &wifi_status);

}  // namespace air_net_display

#endif  // AIR_NET_DISPLAY_COMBINED_SCREEN_H
