// The screen of air-net-display on an in-memory canvas, with the station
// fonts from the build tree.
#include "combined-screen.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "graphics.h"
#include "screen-style.h"
#include "testing/font-root.h"
#include "testing/memory-canvas.h"
#include "testing/panel-picture.h"
#include "testing/recording-frames.h"
#include "testing/test-database.h"

namespace air_net_display {
namespace {

using testing_support::MemoryCanvas;
using testing_support::Rgb;
using rgb_matrix::Color;

// The station root of this test: copies of the build tree's fonts, so that
// a test may break one and mend it.
const testing_support::FontRoot kFontRoot(STATION_FONTS_ROOT);

const Rgb kBlack{0, 0, 0}, kCyan{0, 255, 255}, kWhite{255, 255, 255},
    kGreen{0, 255, 0}, kYellow{255, 255, 0}, kOrange{255, 165, 0},
    kRed{255, 0, 0}, kGrey{150, 150, 150}, kClockGrey{100, 100, 100};

Rgb ToRgb(const Color &c) { return {c.r, c.g, c.b}; }

TEST(Classification, ColourAndWordByPollutant) {
  const float nan = std::nanf("");
  const struct {
    float value;
    const char *key;
    Rgb color;
    const char *word;
  } cases[] = {
      {9.99f, "pm25", kGreen, "BON"},      {10, "pm25", kYellow, "MOYEN"},
      {49.9f, "pm25", kOrange, "DEGRADE"}, {50, "pm25", kRed, "MAUVAIS"},
      {14.9f, "pm10", kGreen, "BON"},      {15, "pm10", kYellow, "MOYEN"},
      {74.9f, "pm10", kOrange, "DEGRADE"}, {75, "pm10", kRed, "MAUVAIS"},
      {799, "co2", kGreen, "BON"},         {800, "co2", kOrange, "AERER SVP"},
      {1499, "co2", kOrange, "AERER SVP"}, {1500, "co2", kRed, "AERER VITE"},
      {0, "pm25", kGreen, "BON"},          {0, "co2", kGreen, "BON"},
      {nan, "pm10", kRed, "MAUVAIS"},      {nan, "co2", kRed, "AERER VITE"},
      {5, "PM25", kWhite, "UNKNOWN"},      {5, "pm1", kWhite, "UNKNOWN"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(c.color, ToRgb(get_quality_color(c.value, c.key)))
        << c.key << " " << c.value;
    EXPECT_EQ(c.word, get_status_text(c.value, c.key))
        << c.key << " " << c.value;
  }
}

// Every pixel of the block is `color`, and the pixels around it dark.
void ExpectBlock(const MemoryCanvas &panel, int x0, int x1, int y0, int y1,
                 Rgb color) {
  for (int x = x0 - 1; x <= x1 + 1; ++x) {
    for (int y = y0 - 1; y <= y1 + 1; ++y) {
      bool inside = x >= x0 && x <= x1 && y >= y0 && y <= y1;
      EXPECT_EQ(inside ? color : kBlack, panel.At(x, y)) << x << ", " << y;
    }
  }
}

TEST(NetworkIndicators, SquareColoursByState) {
  const struct {
    const char *modem, *wifi;
    Rgb modem_color, wifi_color;
  } cases[] = {
      {"connected", "connected", kGreen, kGreen},
      {"connecting", "hotspot", kYellow, kOrange},
      {"booting", "unknown", kYellow, kRed},
      {"unknown", "", kRed, kRed},
      {"Connected", "HOTSPOT", kRed, kRed},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.modem) + " / " + c.wifi);
    MemoryCanvas panel;
    draw_network_indicators(&panel, c.modem, c.wifi);
    ExpectBlock(panel, 100, 107, 2, 7, c.modem_color);
    ExpectBlock(panel, 112, 119, 2, 7, c.wifi_color);
  }
}

struct ScreenCase;

class CombinedScreenTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(font_.LoadFont(station::SmallFontPath().c_str()))
        << station::SmallFontPath();
  }

  // The cells of `text` drawn with a black background at (x, y) are on the
  // panel as they are drawn alone, in columns [x, end_x) and rows above
  // end_y.
  void ExpectText(const MemoryCanvas &panel, int x, int y, Rgb color,
                  const std::string &text, int end_x = 128, int end_y = 64) {
    MemoryCanvas alone;
    const Color marker(1, 2, 3);
    rgb_matrix::DrawText(&alone, font_, x, y, Color(color.r, color.g, color.b),
                         &marker, text.c_str(), 0);
    int cells = 0, wrong = 0;
    for (int px = x; px < end_x; ++px) {
      for (int py = 0; py < end_y; ++py) {
        Rgb p = alone.At(px, py);
        if (p.dark()) continue;
        ++cells;
        if (panel.At(px, py) != (p == color ? color : kBlack)) ++wrong;
      }
    }
    EXPECT_GT(cells, 0) << text;
    EXPECT_EQ(0, wrong) << "pixels of \"" << text << "\" wrong";
  }

  // The whole screen of `c`.
  void ExpectScreen(const MemoryCanvas &panel, const ScreenCase &c);

  rgb_matrix::Font font_;
};

// A screen as the station shows it.
struct ScreenCase {
  float pm25, pm10, co2;
  const char *modem, *wifi;
  const char *texts[3];
  const char *words[3];
  Rgb colors[3];
  Rgb squares[2];
  const char *link_line;
};
const ScreenCase kScreens[] = {
    {0,
     0,
     0,
     "unknown",
     "unknown",
     {"0.0", "0.0", "0"},
     {"BON", "BON", "BON"},
     {kGreen, kGreen, kGreen},
     {kRed, kRed},
     "4G:NO WiFi:NO"},
    {12.34f,
     74.96f,
     1499.6f,
     "connected",
     "hotspot",
     {"12.3", "75.0", "1500"},
     {"MOYEN", "DEGRADE", "AERER SVP"},
     {kYellow, kOrange, kOrange},
     {kGreen, kOrange},
     "4G:OK WiFi:NO"},
    {50,
     75,
     1500,
     "booting",
     "connected",
     {"50.0", "75.0", "1500"},
     {"MAUVAIS", "MAUVAIS", "AERER VITE"},
     {kRed, kRed, kRed},
     {kYellow, kGreen},
     "4G:NO WiFi:OK"},
};

void CombinedScreenTest::ExpectScreen(const MemoryCanvas &panel,
                                      const ScreenCase &c) {
  SCOPED_TRACE(c.link_line);
  EXPECT_EQ(kBlack, panel.At(127, 40));
  // The first row's cells cover the title's last two rows.
  ExpectText(panel, 2, 9, kCyan, "CO2 + PM + NET", 128, 9);
  const char *labels[] = {"PM2.5:", "PM10:", "CO2:"};
  const int value_x[] = {32, 32, 28};
  for (int row = 0; row < 3; ++row) {
    const int y = 16 + 16 * row;
    // Texts painted later cover the ends of the label and of a long value.
    ExpectText(panel, 2, y, kCyan, labels[row], value_x[row]);
    ExpectText(panel, value_x[row], y, kWhite, c.texts[row], 55);
    ExpectText(panel, 55, y, c.colors[row], c.words[row]);
  }
  ExpectBlock(panel, 100, 107, 2, 7, c.squares[0]);
  ExpectBlock(panel, 112, 119, 2, 7, c.squares[1]);
  ExpectText(panel, 2, 64, kGrey, c.link_line);
}

TEST_F(CombinedScreenTest, PaintsRowsSquaresLinkLineAndClock) {
  for (const ScreenCase &c : kScreens) {
    MemoryCanvas panel;
    panel.Fill(9, 9, 9);  // The whole screen is repainted.
    EXPECT_TRUE(
        draw_combined_screen(&panel, c.pm25, c.pm10, c.co2, c.modem, c.wifi));
    ExpectScreen(panel, c);
  }
}

// Through the panel's frames each screen is painted off the panel and shown
// whole. A cycle whose fonts do not load, or lack the glyphs of the texts,
// shows nothing: the panel keeps the screen before, and the next good cycle
// shows its own.
TEST_F(CombinedScreenTest, ThePanelShowsWholeScreensAndKeepsOneWhenFontsFail) {
  testing_support::RecordingFrames frames;
  const ScreenCase &first = kScreens[1], &next = kScreens[2];
  ASSERT_TRUE(ShowCombinedScreen(&frames, first.pm25, first.pm10, first.co2,
                                 first.modem, first.wifi));
  ExpectScreen(frames.shown(), first);
  const MemoryCanvas shown = frames.shown();

  // The large font draws no text here, but without it nothing is drawn.
  struct Fault {
    std::string what, file;
    std::function<void(const std::string &path)> make;
  };
  std::vector<Fault> faults = {
      {"missing", "9x18B.bdf",
       [](const std::string &path) { unlink(path.c_str()); }}};
  for (const testing_support::BrokenFont &b : testing_support::BrokenFonts()) {
    faults.push_back({b.name, "6x9.bdf", b.make});
  }
  for (const Fault &fault : faults) {
    SCOPED_TRACE(fault.file + " " + fault.what);
    fault.make(fault.file == "6x9.bdf" ? station::SmallFontPath()
                                       : station::LargeFontPath());
    const testing_support::ConsoleOutput output = testing_support::CaptureConsole([&] {
      EXPECT_FALSE(ShowCombinedScreen(&frames, next.pm25, next.pm10, next.co2,
                                      next.modem, next.wifi));
    });
    // The program's words, then the failed font's path and why.
    const std::string path = fault.file == "6x9.bdf" ? station::SmallFontPath()
                                                     : station::LargeFontPath();
    EXPECT_EQ("Error loading fonts!\n  font file " + path + ": " +
                  (fault.what == "missing" ? "No such file or directory"
                                           : "not a usable font") +
                  "\n",
              output.err);
    EXPECT_EQ("", testing_support::ComparePictures(shown, frames.shown()));
    kFontRoot.Restore(fault.file);
  }
  ASSERT_TRUE(ShowCombinedScreen(&frames, next.pm25, next.pm10, next.co2,
                                 next.modem, next.wifi));
  ExpectScreen(frames.shown(), next);
  EXPECT_EQ(2u, frames.shown_pictures().size());
  EXPECT_FALSE(frames.painted_on_panel());
}

// "HH:MM" of the local time at `now` in a zone 5 h 30 min east of UTC,
// worked out by hand.
std::string ClockAt(time_t now) {
  const long local = static_cast<long>(now) + 5 * 3600 + 30 * 60;
  char text[8];
  snprintf(text, sizeof(text), "%02ld:%02ld", local / 3600 % 24,
           local / 60 % 60);
  return text;
}

// The clock shows the local time: its digits and colon in the clock's grey
// at x 100, baseline 62.
TEST_F(CombinedScreenTest, ClockShowsTheLocalTime) {
  setenv("TZ", "IST-5:30", 1);
  tzset();
  MemoryCanvas panel;
  std::string shown_at;
  // Drawn again when a minute begins during the drawing.
  for (int attempt = 0; attempt < 3; ++attempt) {
    const time_t before = time(nullptr);
    draw_combined_screen(&panel, 1, 2, 3, "connected", "connected");
    shown_at = ClockAt(before);
    if (ClockAt(time(nullptr)) == shown_at) break;
  }
  SCOPED_TRACE(shown_at);
  ExpectText(panel, 100, 62, kClockGrey, shown_at);
  unsetenv("TZ");
  tzset();
}

}  // namespace
}  // namespace air_net_display
