#include "dashboard-screen.h"

#include <iostream>
#include <vector>

#include "canvas-region.h"
#include "dashboard-common.h"
#include "graphics.h"
#include "sensor-readings.h"

namespace air_display {

using rgb_matrix::Canvas;
using rgb_matrix::Color;
using rgb_matrix::Font;

namespace {

using station::kBlack;
using station::kGreen;
using station::kOrange;
using station::kRed;
using station::kYellow;
const Color &kLabelColor = station::kCyan;
const Color &kValueColor = station::kWhite;

constexpr int kBottomBand = 33;  // Rows from the top band to the bottom one.
constexpr int kQuadrantWidth = 64;

// One quadrant: where it is, what it logs, and where SensorData keeps what
// it shows.
struct Quadrant {
  const char *name;   // In the log lines.
  const char *label;  // UTF-8.
  int x;
  int band;  // 0 or kBottomBand.
  float SensorData::*value;
  std::string SensorData::*text;
  std::string SensorData::*status;
  Color SensorData::*color;
};

const Quadrant kQuadrants[] = {
    {"PM10", "PM10 \u00b5g/m\u00b3", 0, 0, &SensorData::pm10,
     &SensorData::pm10_text, &SensorData::pm10_status, &SensorData::pm10_color},
    {"PM2.5", "PM2.5 \u00b5g/m\u00b3", 64, 0, &SensorData::pm25,
     &SensorData::pm25_text, &SensorData::pm25_status, &SensorData::pm25_color},
    {"PM1", "PM1 \u00b5g/m\u00b3", 0, kBottomBand, &SensorData::pm1,
     &SensorData::pm1_text, &SensorData::pm1_status, &SensorData::pm1_color},
    {"CO2", "CO\u2082 ppm", 64, kBottomBand, &SensorData::co2,
     &SensorData::co2_text, &SensorData::co2_status, &SensorData::co2_color},
};

// Baselines of the three rows of the top band, from the fonts' boxes.
struct Rows {
  int label, value, status;
};

Rows LayoutRows(const Font &small, const Font &large) {
  Rows rows;
  rows.label = small.baseline() - 1;
  rows.value = large.baseline() + rows.label + 1;
  rows.status = rows.label + rows.value + 4;
  return rows;
}

Status Classify(float value, float good, float moderate, float degraded) {
  if (value < good) return {"BON", kGreen};
  if (value < moderate) return {"MOYEN", kYellow};
  if (value < degraded) return {"DEGRADE", kOrange};
  return {"MAUVAIS", kRed};
}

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

bool LoadStationFont(Font *font, const std::string &path) {
  return font->LoadFont(path.c_str());
}

}  // namespace

Status Pm10Status(float pm10) { return Classify(pm10, 15, 30, 75); }

Status FineParticleStatus(float pm) { return Classify(pm, 10, 20, 50); }

Status Co2Status(float co2) {
  if (co2 < 800) return {"BON", kGreen};
  if (co2 < 1500) return {"AERER SVP", kOrange};
  return {"AERER VITE", kRed};
}

void setup_screen(Canvas *canvas) {
  std::cout << get_current_time() << " - Setting up initial screen layout..."
            << std::endl;
  canvas->Clear();
  Font small;
  if (!LoadStationFont(&small, station::SmallFontPath())) {
    std::cerr << "Error loading font!" << std::endl;
    return;
  }
  const int label_y = small.baseline() - 1;
  for (const Quadrant &q : kQuadrants) {
    rgb_matrix::DrawText(canvas, small, q.x, label_y + q.band, kLabelColor,
                         &kBlack, q.label, 0);
    std::cout << "  Drew " << q.name << " label" << std::endl;
  }
}

// A replaced text is erased over the box it painted, the new one drawn with
// its background; the boxes of neighbouring texts share rows with it (a
// glyph's background covers the whole font cell), so every text whose box
// meets a repainted area is then drawn again, foreground only.
void update_screen_values(Canvas *canvas, SensorData &data, float pm10,
                          float pm25, float pm1, float co2) {
  std::cout << get_current_time() << " - Updating screen values..."
            << std::endl;
  const float values[] = {pm10, pm25, pm1, co2};
  const std::string texts[] = {
      station::FixedText(pm10, 1), station::FixedText(pm25, 1),
      station::FixedText(pm1, 1), station::FixedText(co2, 0)};
  const Status statuses[] = {Pm10Status(pm10), FineParticleStatus(pm25),
                             FineParticleStatus(pm1), Co2Status(co2)};
  // A font that opens but lacks a glyph of these texts would draw nothing
  // of them while they are noted as shown, and nothing would repaint them
  // once the font is whole again: it counts as a failed load.
  std::string words, digits;
  for (size_t i = 0; i < 4; ++i) {
    words += statuses[i].word;
    digits += texts[i];
  }
  Font small, large;
  if (!LoadStationFont(&small, station::SmallFontPath()) ||
      !station::FontHasGlyphs(small, words)) {
    std::cerr << "Error loading font1!" << std::endl;
    return;
  }
  if (!LoadStationFont(&large, station::LargeFontPath()) ||
      !station::FontHasGlyphs(large, digits)) {
    std::cerr << "Error loading font2!" << std::endl;
    return;
  }
  const Rows rows = LayoutRows(small, large);

  std::vector<ColumnClip> clips;
  for (const Quadrant &q : kQuadrants) {
    clips.emplace_back(canvas, q.x, q.x + kQuadrantWidth);
  }
  std::vector<Rect> repainted;
  // Erases `old_text`, draws `element` with its background.
  auto replace = [&](const Element &element, const std::string &old_text) {
    const Rect old_box = TextBox(*element.clip, *element.font, element.x,
                                 element.y, old_text.c_str());
    EraseRect(element.clip, old_box);
    rgb_matrix::DrawText(element.clip, *element.font, element.x, element.y,
                         element.color, &kBlack, element.text, 0);
    repainted.push_back(old_box);
    repainted.push_back(TextBox(*element.clip, *element.font, element.x,
                                element.y, element.text));
  };

  for (size_t i = 0; i < 4; ++i) {
    const Quadrant &q = kQuadrants[i];
    std::string &shown_text = data.*q.text;
    if (texts[i] != shown_text) {
      std::cout << "  Updating " << q.name << " value from " << shown_text
                << " to " << texts[i] << std::endl;
      replace({&clips[i], &large, q.x, rows.value + q.band, texts[i].c_str(),
               kValueColor},
              shown_text);
      shown_text = texts[i];
    }
    std::string &shown_status = data.*q.status;
    Color &shown_color = data.*q.color;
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

  if (!repainted.empty()) {
    for (size_t i = 0; i < 4; ++i) {
      const Quadrant &q = kQuadrants[i];
      const Element on_screen[] = {
          {&clips[i], &small, q.x, rows.label + q.band, q.label, kLabelColor},
          {&clips[i], &large, q.x, rows.value + q.band, (data.*q.text).c_str(),
           kValueColor},
          {&clips[i], &small, q.x, rows.status + q.band,
           (data.*q.status).c_str(), data.*q.color},
      };
      for (const Element &e : on_screen) {
        const Rect box = TextBox(*e.clip, *e.font, e.x, e.y, e.text);
        for (const Rect &area : repainted) {
          if (box.Intersects(area)) {
            rgb_matrix::DrawText(e.clip, *e.font, e.x, e.y, e.color, nullptr,
                                 e.text, 0);
            break;
          }
        }
      }
    }
  }
  for (size_t i = 0; i < 4; ++i) data.*kQuadrants[i].value = values[i];
}

}  // namespace air_display
