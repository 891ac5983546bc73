/*
 * Paints the labels on a cleared canvas, then repaints only the value and status texts that differ
 * from those noted in SensorData. An update works in two passes: the first erases and replaces
 * changed texts and notes the areas it touched, the second redraws the texts those areas cut into.
 * SensorData must therefore describe the picture on the canvas being painted, which is why
 * ShowScreenValues copies the shown frame to the spare one first.
 */
#include "dashboard-screen.h"

#include <iostream>
#include <vector>

#include "canvas-region.h"
#include "dashboard-layout.h"
#include "graphics.h"
#include "screen-style.h"
#include "sensor-readings.h"
#include "station-rating.h"

namespace air_display {

using rgb_matrix::Canvas;
using rgb_matrix::Color;
using rgb_matrix::Font;

namespace {

using station::kBlack;
using station::kDashboardQuadrants;
using station::kQuadrantWidth;
using station::Rating;
const Color &kLabelColor = station::kCyan;
const Color &kValueColor = station::kWhite;

// Where SensorData keeps what a quadrant shows, in the order of
// kDashboardQuadrants.
struct Shown {
  float SensorData::*value;
  std::string SensorData::*text;
  std::string SensorData::*status;
  Color SensorData::*color;
};

// Row i belongs to kDashboardQuadrants[i] and to values[i] below; reordering one without the
// others would show a reading under another label.
const Shown kShown[4] = {
    {&SensorData::pm10, &SensorData::pm10_text, &SensorData::pm10_status,
     &SensorData::pm10_color},
    {&SensorData::pm25, &SensorData::pm25_text, &SensorData::pm25_status,
     &SensorData::pm25_color},
    {&SensorData::pm1, &SensorData::pm1_text, &SensorData::pm1_status,
     &SensorData::pm1_color},
    {&SensorData::co2, &SensorData::co2_text, &SensorData::co2_status,
     &SensorData::co2_color},
};

bool SameColor(const Color &a, const Color &b) {
  return a.r == b.r && a.g == b.g && a.b == b.b;
}

// One text on the screen, as it is drawn.
struct Element {
  ColumnClip *clip;
  const Font *font;
  int x, y;
  const char *text;
  Color color;
};

}  // namespace

void setup_screen(Canvas *canvas) {
  std::cout << get_current_time() << " - Setting up initial screen layout..."
            << std::endl;
  canvas->Clear();
  Font small;
  if (!small.LoadFont(station::SmallFontPath().c_str())) {
    station::ReportFontFailure("Error loading font!", station::SmallFontPath());
    return;
  }
  const int label_y = small.baseline() - 1;
  for (const station::DashboardQuadrant &q : kDashboardQuadrants) {
    rgb_matrix::DrawText(canvas, small, q.x, label_y + q.band, kLabelColor,
                         &kBlack, q.label, 0);
    std::cout << "  Drew " << q.name << " label" << std::endl;
  }
}

// A replaced text is erased over the box it painted, the new one drawn with
// its background; the boxes of neighbouring texts share rows with it (a
// glyph's background covers the whole font cell), so every text whose box
// meets a repainted area is then drawn again, foreground only.
bool update_screen_values(Canvas *canvas, SensorData &data,
                          station::Reading pm10, station::Reading pm25,
                          station::Reading pm1, station::Reading co2) {
  std::cout << get_current_time() << " - Updating screen values..."
            << std::endl;
  const station::Reading values[] = {pm10, pm25, pm1, co2};
  std::string texts[4];
  Rating statuses[4];
  for (size_t i = 0; i < 4; ++i) {
    const station::Quantity quantity = kDashboardQuadrants[i].quantity;
    texts[i] = station::ReadingText(quantity, values[i]);
    statuses[i] = station::RateReading(quantity, values[i]);
  }
  // A font that opens but lacks a glyph of these texts would draw nothing
  // of them while they are noted as shown, and nothing would repaint them
  // once the font is whole again: it counts as a failed load.
  std::string words, digits;
  for (size_t i = 0; i < 4; ++i) {
    words += statuses[i].word;
    digits += texts[i];
  }
  // Both fonts are checked before anything is painted or noted, so a failure leaves canvas and
  // data as they were and the next call finds the same differences again.
  Font small, large;
  if (!small.LoadFont(station::SmallFontPath().c_str()) ||
      !station::FontHasGlyphs(small, words)) {
    station::ReportFontFailure("Error loading font1!", station::SmallFontPath());
    return false;
  }
  if (!large.LoadFont(station::LargeFontPath().c_str()) ||
      !station::FontHasGlyphs(large, digits)) {
    station::ReportFontFailure("Error loading font2!", station::LargeFontPath());
    return false;
  }
  const station::DashboardRows rows = station::LayoutRows(small, large);

  // Elements hold pointers into this vector, so it must not grow once the loop has filled it.
  std::vector<ColumnClip> clips;
  for (const station::DashboardQuadrant &q : kDashboardQuadrants) {
    clips.emplace_back(canvas, q.x, q.x + kQuadrantWidth);
  }
  std::vector<Rect> repainted;
  // Erases `old_text`, draws `element` with its background.
  auto replace = [&](const Element &element, const std::string &old_text) {
    // Measured with the old text's own font and position; an empty old text gives an empty box,
    // which intersects nothing.
    const Rect old_box = TextBox(*element.clip, *element.font, element.x,
                                 element.y, old_text.c_str());
    // The new background covers only its own width: in a font 9 pixels wide "40.0" paints columns
    // 0 to 35 and "4.0" columns 0 to 26, so columns 27 to 35 need this erasing.
    station::FillRect(element.clip, old_box.x0, old_box.y0, old_box.x1,
                      old_box.y1, kBlack);
    rgb_matrix::DrawText(element.clip, *element.font, element.x, element.y,
                         element.color, &kBlack, element.text, 0);
    repainted.push_back(old_box);
    repainted.push_back(TextBox(*element.clip, *element.font, element.x,
                                element.y, element.text));
  };

  for (size_t i = 0; i < 4; ++i) {
    const station::DashboardQuadrant &q = kDashboardQuadrants[i];
    std::string &shown_text = data.*kShown[i].text;
    if (texts[i] != shown_text) {
      std::cout << "  Updating " << q.name << " value from " << shown_text
                << " to " << texts[i] << std::endl;
      replace({&clips[i], &large, q.x, rows.value + q.band, texts[i].c_str(),
               kValueColor},
              shown_text);
      // Noted only after replace(), which needs the previous text through this same reference to
      // measure what to erase.
      shown_text = texts[i];
    }
    std::string &shown_status = data.*kShown[i].status;
    Color &shown_color = data.*kShown[i].color;
    // A change of either the word or its colour repaints the word.
    if (statuses[i].word != shown_status ||
        !SameColor(statuses[i].color, shown_color)) {
      std::cout << "  Updating " << q.name << " status to " << statuses[i].word
                << std::endl;
      replace({&clips[i], &small, q.x, rows.status + q.band, statuses[i].word,
               statuses[i].color},
              shown_status);
      shown_status = statuses[i].word;
      shown_color = statuses[i].color;
    }
  }

  // Runs after all replacements, when data holds the texts now on the canvas. A status word drawn
  // in the first pass can cut into the value drawn just before it, so replaced texts are checked
  // here too.
  if (!repainted.empty()) {
    for (size_t i = 0; i < 4; ++i) {
      const station::DashboardQuadrant &q = kDashboardQuadrants[i];
      const Shown &shown = kShown[i];
      const Element on_screen[] = {
          {&clips[i], &small, q.x, rows.label + q.band, q.label, kLabelColor},
          {&clips[i], &large, q.x, rows.value + q.band,
           (data.*shown.text).c_str(), kValueColor},
          {&clips[i], &small, q.x, rows.status + q.band,
           (data.*shown.status).c_str(), data.*shown.color},
      };
      for (const Element &e : on_screen) {
        const Rect box = TextBox(*e.clip, *e.font, e.x, e.y, e.text);
        // Areas of the other quadrants count as well. With the 6x9 font a status word on baseline
        // 31 fills rows 24 to 32, and the label on baseline 39 below it starts at row 32.
        for (const Rect &area : repainted) {
          if (box.Intersects(area)) {
            // The null background leaves the pixels around the strokes alone, so the redraw does
            // not erase a neighbour; one is enough however many areas meet the box.
            rgb_matrix::DrawText(e.clip, *e.font, e.x, e.y, e.color, nullptr,
                                 e.text, 0);
            break;
          }
        }
      }
    }
  }
  for (size_t i = 0; i < 4; ++i) {
    if (values[i]) data.*kShown[i].value = *values[i];
  }
  return !repainted.empty();
}

void ShowSetupScreen(station::PanelFrames *frames) {
  setup_screen(frames->Spare());
  frames->Show();
}

bool ShowScreenValues(station::PanelFrames *frames, SensorData &data,
                      station::Reading pm10, station::Reading pm25,
                      station::Reading pm1, station::Reading co2) {
  // Only what changed is painted, over the picture that is shown.
  frames->CopyShown();
  // False means a failed font or nothing to change. In both cases nothing was painted, so the
  // picture on the panel still matches data and the spare frame need not be shown.
  if (!update_screen_values(frames->Spare(), data, pm10, pm25, pm1, co2)) {
    return false;
  }
  frames->Show();
  return true;
}

}  // namespace air_display
