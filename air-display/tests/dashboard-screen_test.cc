// The screen of air-display on an in-memory canvas, with the station fonts
// from the build tree.
#include "dashboard-screen.h"

#include <gtest/gtest.h>
#include <stdio.h>

#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "graphics.h"
#include "screen-style.h"
#include "station-rating.h"
#include "testing/font-root.h"
#include "testing/memory-canvas.h"
#include "testing/recording-frames.h"
#include "testing/test-database.h"

namespace air_display {
namespace {

using testing_support::CaptureConsole;
using testing_support::ConsoleOutput;
using testing_support::MemoryCanvas;
using testing_support::Rgb;
using rgb_matrix::Color;

// The station root of this test: copies of the build tree's fonts, so that
// a test may break one and mend it.
const testing_support::FontRoot kFontRoot(STATION_FONTS_ROOT);

const Rgb kCyan{0, 255, 255}, kWhite{255, 255, 255}, kOrange{255, 165, 0};

bool SameColor(const Color &c, const Rgb &rgb) {
  return c.r == rgb.r && c.g == rgb.g && c.b == rgb.b;
}

// What a quadrant shows, and where (baselines with the station fonts).
struct Shown {
  int x, band;
  const char *label;
  std::string value;
  std::string status;
  Rgb status_color;
};

struct Screen {
  float pm10, pm25, pm1, co2;
  // As the station shows them.
  std::vector<Shown> Quadrants() const;
};

std::string Fixed(float v, int decimals) {
  char text[64];
  snprintf(text, sizeof(text), "%.*f", decimals, v);
  return text;
}

std::vector<Shown> Screen::Quadrants() const {
  // The rating rules have their own tests; here they only pick the words.
  auto shown = [](int x, int band, const char *label, station::Quantity q,
                  float value, int decimals) {
    const station::Rating r = station::Rate(q, value);
    return Shown{x,          band,   label, Fixed(value, decimals),
                 r.word, Rgb{r.color.r, r.color.g, r.color.b}};
  };
  using station::Quantity;
  return {
      shown(0, 0, "PM10 \u00b5g/m\u00b3", Quantity::kPm10, pm10, 1),
      shown(64, 0, "PM2.5 \u00b5g/m\u00b3", Quantity::kPm25, pm25, 1),
      shown(0, 33, "PM1 \u00b5g/m\u00b3", Quantity::kPm1, pm1, 1),
      shown(64, 33, "CO\u2082 ppm", Quantity::kCo2, co2, 0),
  };
}

// One text drawn alone, foreground only, on a blank canvas: the pixels
// that make it whole. Kept to the 64 columns of its quadrant.
struct Ink {
  std::string what;
  MemoryCanvas canvas;
  Rgb color;
};

class FontsTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(small_.LoadFont(station::SmallFontPath().c_str()))
        << station::SmallFontPath();
    ASSERT_TRUE(large_.LoadFont(station::LargeFontPath().c_str()))
        << station::LargeFontPath();
    ASSERT_EQ(7, small_.baseline());
    ASSERT_EQ(14, large_.baseline());
  }

  void AddInk(std::vector<Ink> *inks, const rgb_matrix::Font &font, int x,
              int y, const std::string &text, Rgb color) {
    inks->push_back({text, MemoryCanvas(), color});
    MemoryCanvas whole;
    rgb_matrix::DrawText(&whole, font, x, y, Color(color.r, color.g, color.b),
                         nullptr, text.c_str(), 0);
    for (int px = x; px < x + 64 && px < 128; ++px) {
      for (int py = 0; py < 64; ++py) {
        Rgb p = whole.At(px, py);
        inks->back().canvas.SetPixel(px, py, p.r, p.g, p.b);
      }
    }
  }

  std::vector<Ink> Inks(const Screen &screen) {
    std::vector<Ink> inks;
    for (const Shown &q : screen.Quadrants()) {
      AddInk(&inks, small_, q.x, 6 + q.band, q.label, kCyan);
      AddInk(&inks, large_, q.x, 21 + q.band, q.value, kWhite);
      AddInk(&inks, small_, q.x, 31 + q.band, q.status, q.status_color);
    }
    return inks;
  }

  // Every text of the screen whole, and no lit pixel that belongs to none.
  void ExpectShows(const MemoryCanvas &panel, const Screen &screen) {
    std::vector<Ink> inks = Inks(screen);
    for (const Ink &ink : inks) {
      int missing = 0;
      for (int x = 0; x < 128; ++x) {
        for (int y = 0; y < 64; ++y) {
          if (!ink.canvas.At(x, y).dark() && panel.At(x, y) != ink.color) {
            ++missing;
          }
        }
      }
      EXPECT_EQ(0, missing) << "pixels of \"" << ink.what << "\" missing";
    }
    int stray = 0;
    std::string first_stray;
    for (int y = 0; y < 64; ++y) {
      for (int x = 0; x < 128; ++x) {
        if (panel.At(x, y).dark()) continue;
        bool belongs = false;
        for (const Ink &ink : inks) belongs |= !ink.canvas.At(x, y).dark();
        if (!belongs && stray++ == 0) {
          first_stray = std::to_string(x) + ", " + std::to_string(y);
        }
      }
    }
    EXPECT_EQ(0, stray) << "lit pixels of no text, the first at "
                        << first_stray;
  }

  // Only the labels: each whole, nothing else lit.
  void ExpectLabelsOnly(const MemoryCanvas &panel) {
    std::vector<Ink> inks = Inks({0, 0, 0, 0});
    for (int y = 0; y < 64; ++y) {
      for (int x = 0; x < 128; ++x) {
        bool label = false;
        for (size_t i = 0; i < inks.size(); i += 3) {
          label |= !inks[i].canvas.At(x, y).dark();
        }
        EXPECT_EQ(label ? kCyan : Rgb(), panel.At(x, y)) << x << ", " << y;
      }
    }
  }

  rgb_matrix::Font small_, large_;
};

using DashboardScreenTest = FontsTest;

TEST_F(DashboardScreenTest, SetupPaintsTheFourLabels) {
  MemoryCanvas panel;
  ConsoleOutput output = CaptureConsole([&] { setup_screen(&panel); });
  EXPECT_TRUE(std::regex_match(
      output.out,
      std::regex("[-0-9: ]{19} - Setting up initial screen layout\\.\\.\\.\n"
                 "  Drew PM10 label\n  Drew PM2\\.5 label\n"
                 "  Drew PM1 label\n  Drew CO2 label\n")))
      << output.out;
  EXPECT_EQ(1, panel.fills);
  ExpectLabelsOnly(panel);
  // The tails of µ and g reach the label cell's last row, which the value
  // cell shares.
  EXPECT_NE(std::string(60, '.') + "\n", panel.Picture(0, 7, 60, 1));
}

TEST_F(DashboardScreenTest, FirstUpdatePaintsEveryValueAndStatus) {
  MemoryCanvas panel;
  CaptureConsole([&] { setup_screen(&panel); });
  SensorData data;
  ConsoleOutput output = CaptureConsole(
      [&] { update_screen_values(&panel, data, 12.5f, 25.0f, 8.0f, 900); });
  EXPECT_TRUE(std::regex_match(
      output.out, std::regex("[-0-9: ]{19} - Updating screen values\\.\\.\\.\n"
                             "  Updating PM10 value from  to 12\\.5\n"
                             "  Updating PM10 status to BON\n"
                             "  Updating PM2\\.5 value from  to 25\\.0\n"
                             "  Updating PM2\\.5 status to DEGRADE\n"
                             "  Updating PM1 value from  to 8\\.0\n"
                             "  Updating PM1 status to BON\n"
                             "  Updating CO2 value from  to 900\n"
                             "  Updating CO2 status to AERER SVP\n")))
      << output.out;
  EXPECT_EQ("", output.err);
  ExpectShows(panel, {12.5f, 25.0f, 8.0f, 900});
  EXPECT_EQ("12.5", data.pm10_text);
  EXPECT_EQ("AERER SVP", data.co2_status);
  EXPECT_TRUE(SameColor(data.pm25_color, kOrange));
  EXPECT_FLOAT_EQ(900, data.co2);
}

TEST_F(DashboardScreenTest, SameValuesPaintNothing) {
  MemoryCanvas panel;
  CaptureConsole([&] { setup_screen(&panel); });
  SensorData data;
  CaptureConsole(
      [&] { update_screen_values(&panel, data, 12.5f, 25.0f, 8.0f, 900); });
  const long calls = panel.set_pixel_calls;
  ConsoleOutput output = CaptureConsole(
      [&] { update_screen_values(&panel, data, 12.51f, 25.0f, 8.0f, 900.4f); });
  EXPECT_EQ(calls, panel.set_pixel_calls);
  EXPECT_EQ(std::string::npos, output.out.find("Updating PM")) << output.out;
  EXPECT_EQ(std::string::npos, output.out.find("Updating CO2")) << output.out;
  EXPECT_FLOAT_EQ(900.4f, data.co2) << "the values passed are noted";
}

TEST_F(DashboardScreenTest, StatusChangesWhileTheTextStays) {
  MemoryCanvas panel;
  CaptureConsole([&] { setup_screen(&panel); });
  SensorData data;
  CaptureConsole(
      [&] { update_screen_values(&panel, data, 1, 19.96f, 1, 400); });
  ConsoleOutput output = CaptureConsole(
      [&] { update_screen_values(&panel, data, 1, 20.04f, 1, 400); });
  EXPECT_TRUE(std::regex_match(
      output.out, std::regex("[-0-9: ]{19} - Updating screen values\\.\\.\\.\n"
                             "  Updating PM2\\.5 status to DEGRADE\n")))
      << output.out;
  ExpectShows(panel, {1, 20.04f, 1, 400});
}

// With the station's fonts the boxes of neighbouring texts share rows: the
// value cell's top row is the label's last row (the tails of µ and g), the
// status cell's top row the value cell's last, and the top band's status
// cell reaches the bottom band's label. Whatever an update repaints, every
// text stays whole and nothing of a replaced one is left.
TEST_F(DashboardScreenTest, EveryTextWholeAfterEveryUpdate) {
  const struct {
    const char *name;
    std::vector<Screen> updates;
  } cases[] = {
      {"long words, then short ones", {{80, 60, 60, 1600}, {1, 1, 1, 400}}},
      {"values change, status words stay",
       {{12.5f, 12.5f, 12.5f, 900}, {13.5f, 14.5f, 15.5f, 1000}}},
      {"five-character values under the labels' tails",
       {{1, 1, 1, 1}, {100.5f, 123.4f, 199.9f, 12345}, {2, 2, 2, 2}}},
      {"status colour changes with the word",
       {{14, 9, 9, 799}, {15, 10, 10, 800}, {75, 50, 50, 1500}, {0, 0, 0, 0}}},
      {"negative, wide and unreadable values",
       {{-1, -1, -1, -1},
        {-1234.5f, 99999.9f, std::nanf(""), 1e9f},
        {3, 3, 3, 3}}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    MemoryCanvas panel;
    CaptureConsole([&] { setup_screen(&panel); });
    SensorData data;
    for (const Screen &s : c.updates) {
      SCOPED_TRACE(Fixed(s.pm10, 1) + " " + Fixed(s.pm25, 1) + " " +
                   Fixed(s.pm1, 1) + " " + Fixed(s.co2, 0));
      CaptureConsole([&] {
        update_screen_values(&panel, data, s.pm10, s.pm25, s.pm1, s.co2);
      });
      ExpectShows(panel, s);
    }
  }
}

// Through the panel's frames every picture on the panel is whole: the
// labels first, then each update's texts over the picture before, painted
// off the panel; an update that changes nothing shows nothing new.
TEST_F(DashboardScreenTest, ThePanelShowsOnlyWholePictures) {
  testing_support::RecordingFrames frames;
  SensorData data;
  const Screen updates[] = {{80, 60, 60, 1600}, {1, 1, 1, 400},
                            {1, 1, 1, 400}, {13.5f, 1, 1, 400}};
  CaptureConsole([&] { ShowSetupScreen(&frames); });
  ASSERT_EQ(1u, frames.shown_pictures().size());
  ExpectLabelsOnly(frames.shown());
  const bool shown[] = {true, true, false, true};
  size_t pictures = 1;
  for (size_t i = 0; i < 4; ++i) {
    const Screen &s = updates[i];
    SCOPED_TRACE(i);
    bool result = false;
    CaptureConsole([&] {
      result = ShowScreenValues(&frames, data, s.pm10, s.pm25, s.pm1, s.co2);
    });
    EXPECT_EQ(shown[i], result);
    if (shown[i]) ++pictures;
    ASSERT_EQ(pictures, frames.shown_pictures().size());
    ExpectShows(frames.shown(), s);
  }
  EXPECT_FALSE(frames.painted_on_panel());
}

TEST_F(DashboardScreenTest, NegativeValueShowsAsGood) {
  MemoryCanvas panel;
  SensorData data;
  CaptureConsole([&] { update_screen_values(&panel, data, -1, -1, -1, -1); });
  EXPECT_EQ("-1.0", data.pm1_text);
  EXPECT_EQ("-1", data.co2_text);
  EXPECT_EQ("BON", data.pm10_status);
  EXPECT_EQ("BON", data.co2_status);
}

bool SamePixels(const MemoryCanvas &a, const MemoryCanvas &b) {
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 128; ++x) {
      if (a.At(x, y) != b.At(x, y)) return false;
    }
  }
  return true;
}

// A font that opens but has no glyph for the texts (a copy in progress,
// garbage, a directory, a BDF without characters) draws nothing: it is a
// failed load. The panel keeps what it showed, nothing is noted as shown,
// and once the font is whole again the panel is what a fresh start shows.
TEST_F(DashboardScreenTest, FontWithoutGlyphsIsAFailedLoad) {
  const struct {
    const char *file;
    const std::string &path;
    const char *message;
  } fonts[] = {
      {"6x9.bdf", station::SmallFontPath(), "Error loading font1!\n"},
      {"9x18B.bdf", station::LargeFontPath(), "Error loading font2!\n"},
  };
  MemoryCanvas fresh;
  CaptureConsole([&] {
    setup_screen(&fresh);
    SensorData data;
    update_screen_values(&fresh, data, 40, 5, 60, 1600);
  });
  for (const auto &font : fonts) {
    for (const testing_support::BrokenFont &b : testing_support::BrokenFonts()) {
      SCOPED_TRACE(std::string(font.file) + " is " + b.name);
      MemoryCanvas panel;
      SensorData data;
      CaptureConsole([&] {
        setup_screen(&panel);
        update_screen_values(&panel, data, 12.5f, 25, 8, 900);
      });
      const MemoryCanvas before = panel;
      b.make(font.path);
      ConsoleOutput output = CaptureConsole(
          [&] { update_screen_values(&panel, data, 40, 5, 60, 1600); });
      // The program's words, then the font's path and why.
      EXPECT_EQ(std::string(font.message) + "  font file " + font.path +
                    ": not a usable font\n",
                output.err);
      EXPECT_TRUE(SamePixels(before, panel)) << "nothing drawn";
      EXPECT_EQ("12.5", data.pm10_text);
      EXPECT_EQ("AERER SVP", data.co2_status);
      EXPECT_FLOAT_EQ(900, data.co2) << "the failed call notes nothing";

      kFontRoot.Restore(font.file);
      CaptureConsole(
          [&] { update_screen_values(&panel, data, 40, 5, 60, 1600); });
      EXPECT_TRUE(SamePixels(fresh, panel)) << "as a fresh start shows";
    }
  }
}

}  // namespace
}  // namespace air_display
