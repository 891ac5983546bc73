/*
 * Turns three optional readings and two link states into one panel picture. ShowCombinedScreen
 * paints the spare frame through draw_combined_screen and brings it to the panel only when that
 * succeeded. The painter works in a fixed order: it composes the texts, loads the fonts and checks
 * them against those texts, and only then touches the canvas. Colour and word of a value both come
 * from Classify, so they cannot disagree. Nothing is kept between calls; the fonts are loaded anew
 * for each picture.
 */
#include "combined-screen.h"

#include <time.h>

#include <iomanip>
#include <iostream>
#include <sstream>
#include <vector>

#include "graphics.h"
#include "screen-style.h"
#include "station-rating.h"

namespace air_net_display {

using rgb_matrix::Canvas;
using rgb_matrix::Color;
using rgb_matrix::Font;

namespace {

using station::kBlack;
using station::kCyan;
using station::kGreen;
using station::kOrange;
using station::kRed;
using station::kWhite;
using station::kYellow;
const Color kLinkLineColor(150, 150, 150);
const Color kClockColor(100, 100, 100);

// The pollutants by their keys; any other key is rated white "UNKNOWN".
struct Pollutant {
  const char *key;
  station::Quantity quantity;
};
// These keys must stay equal to the `key` column of `readings` in draw_combined_screen; a mismatch
// would not fail but show "UNKNOWN" on the panel.
const Pollutant kPollutants[] = {{"pm25", station::Quantity::kPm25},
                                 {"pm10", station::Quantity::kPm10},
                                 {"co2", station::Quantity::kCo2}};

station::Rating Classify(float value, const std::string &pollutant) {
  for (const Pollutant &p : kPollutants) {
    if (pollutant == p.key) return station::Rate(p.quantity, value);
  }
  return {"UNKNOWN", kWhite};
}

// Local 24-hour time with leading zeros, such as "09:05". It is taken once per picture, so the
// clock advances only when a new one is painted.
std::string ClockText() {
  time_t now = time(nullptr);
  struct tm local;
  localtime_r(&now, &local);
  std::ostringstream text;
  text << std::put_time(&local, "%H:%M");
  return text.str();
}

// `y` is the baseline of the text, not its top. The black background is painted along with the
// glyphs, and an empty text draws nothing.
void Draw(Canvas *canvas, const Font &font, int x, int y, const Color &color,
          const std::string &text) {
  rgb_matrix::DrawText(canvas, font, x, y, color, &kBlack, text.c_str(), 0);
}

}  // namespace

Color get_quality_color(float value, const std::string &pollutant) {
  return Classify(value, pollutant).color;
}

std::string get_status_text(float value, const std::string &pollutant) {
  return Classify(value, pollutant).word;
}

void draw_network_indicators(Canvas *canvas, const std::string &network_status,
                             const std::string &wifi_status) {
  // Red is the fallback: "unknown", an empty text or any unlisted state keeps it.
  Color modem = kRed;
  if (network_status == "connected") {
    modem = kGreen;
  } else if (network_status == "connecting" || network_status == "booting") {
    modem = kYellow;
  }
  station::FillRect(canvas, 100, 2, 108, 8, modem);
  Color wifi = kRed;
  if (wifi_status == "connected") {
    wifi = kGreen;
  } else if (wifi_status == "hotspot") {
    wifi = kOrange;
  }
  station::FillRect(canvas, 112, 2, 120, 8, wifi);
}

bool draw_combined_screen(Canvas *canvas, station::Reading pm25,
                          station::Reading pm10, station::Reading co2,
                          const std::string &network_status,
                          const std::string &wifi_status) {
  const char kTitle[] = "CO2 + PM + NET";
  struct Row {
    const char *label;
    std::string value;
    int value_x;
    std::string status;
    Color color;
  };
  const struct {
    const char *label;
    station::Reading value;
    station::Quantity quantity;
    int value_x;
    const char *key;
  } readings[] = {
      {"PM2.5:", pm25, station::Quantity::kPm25, 32, "pm25"},
      {"PM10:", pm10, station::Quantity::kPm10, 32, "pm10"},
      {"CO2:", co2, station::Quantity::kCo2, 28, "co2"},
  };
  std::vector<Row> rows;
  // Every text the body font draws, for the glyph check.
  std::string body_texts;
  for (const auto &r : readings) {
    // The value is tested before it is dereferenced; without one the status is empty and its black
    // colour is never seen.
    rows.push_back({r.label, station::ReadingText(r.quantity, r.value),
                    r.value_x, r.value ? get_status_text(*r.value, r.key) : "",
                    r.value ? get_quality_color(*r.value, r.key) : kBlack});
    body_texts += r.label + rows.back().value + rows.back().status;
  }
  // Only the exact text "connected" gives OK, so a Wi-Fi "hotspot" has an orange square but reads
  // "WiFi:NO" here.
  const std::string link_line =
      std::string("4G:") + (network_status == "connected" ? "OK" : "NO") +
      " WiFi:" + (wifi_status == "connected" ? "OK" : "NO");
  // Kept in a variable so that the clock checked for glyphs is the one drawn, even if the minute
  // turns in between.
  const std::string clock = ClockText();
  body_texts += link_line + clock;

  // The large font draws nothing here, yet without it nothing is drawn. A
  // font without glyphs for the texts would leave the link squares alone
  // on a cleared screen: that counts as a failed load.
  Font title_font, large_font, body_font;
  // Loaded apart from the small font, so that one run can report both as failed.
  const bool large_ok = large_font.LoadFont(station::LargeFontPath().c_str());
  const bool small_ok = title_font.LoadFont(station::SmallFontPath().c_str()) &&
                        body_font.LoadFont(station::SmallFontPath().c_str()) &&
                        station::FontHasGlyphs(title_font, kTitle) &&
                        station::FontHasGlyphs(body_font, body_texts);
  if (!small_ok || !large_ok) {
    // The program's words, then the path of each font that failed.
    std::cerr << "Error loading fonts!\n";
    if (!small_ok) std::cerr << station::FontFailureLine(station::SmallFontPath()) << "\n";
    if (!large_ok) std::cerr << station::FontFailureLine(station::LargeFontPath()) << "\n";
    std::cerr << std::flush;
    return false;
  }
  canvas->Clear();
  Draw(canvas, title_font, 2, title_font.baseline() + 2, kCyan, kTitle);
  draw_network_indicators(canvas, network_status, wifi_status);
  // The rows have baselines 16, 32 and 48, which leaves `y` at 64 for the link line. A fourth
  // reading would push that line to 80, below a panel of 64 rows.
  int y = 16;
  for (const Row &row : rows) {
    Draw(canvas, body_font, 2, y, kCyan, row.label);
    Draw(canvas, body_font, row.value_x, y, kWhite, row.value);
    Draw(canvas, body_font, 55, y, row.color, row.status);
    y += 16;
  }
  Draw(canvas, body_font, 2, y, kLinkLineColor, link_line);
  Draw(canvas, body_font, 100, 62, kClockColor, clock);
  return true;
}

bool ShowCombinedScreen(station::PanelFrames *frames, station::Reading pm25,
                        station::Reading pm10, station::Reading co2,
                        const std::string &network_status,
                        const std::string &wifi_status) {
  if (!draw_combined_screen(frames->Spare(), pm25, pm10, co2, network_status,
                            wifi_status)) {
    return false;
  }
  frames->Show();
  return true;
}

}  // namespace air_net_display
