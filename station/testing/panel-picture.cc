/*
 * Loads the emulator's PNG into a MemoryCanvas and compares canvases pixel by pixel. WaitForPanel
 * repeats both steps until picture and expectation agree or time runs out. Expected pictures can
 * be drawn with BuildFonts and DrawScreenTexts, once Load has succeeded.
 */
#include "testing/panel-picture.h"

#include <Magick++.h>
#include <stdlib.h>

#include <sstream>

#include "testing/program-run.h"

namespace testing_support {

bool ReadPanelPicture(const std::string &png_path, MemoryCanvas *picture) {
  // A static local runs the initialisation once, at the first call; the comma expression gives it
  // a value to keep.
  static const bool initialized = (Magick::InitializeMagick(nullptr), true);
  (void)initialized;
  Magick::Image image;
  try {
    image.read(png_path);
  } catch (const std::exception &) {
    // *picture is still untouched here, so a failed read leaves the caller's canvas as it was.
    return false;
  }
  const int width = static_cast<int>(image.columns());
  const int height = static_cast<int>(image.rows());
  *picture = MemoryCanvas(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const Magick::Color c = image.pixelColor(x, y);
      // Scales 16-bit quanta to 8 bits: 65535 / 257 = 255, and 0 stays 0.
      picture->SetPixel(x, y, c.redQuantum() / 257, c.greenQuantum() / 257,
                        c.blueQuantum() / 257);
    }
  }
  return true;
}

namespace {

// Only channels of `expected` at most `low` or at least `high` are compared.
std::string Compare(const MemoryCanvas &expected, const MemoryCanvas &panel,
                    int low, int high) {
  std::ostringstream why;
  // Sizes come first because At() does not check its coordinates.
  if (expected.width() != panel.width() ||
      expected.height() != panel.height()) {
    why << "panel is " << panel.width() << "x" << panel.height()
        << ", expected " << expected.width() << "x" << expected.height();
    return why.str();
  }
  for (int y = 0; y < expected.height(); ++y) {
    for (int x = 0; x < expected.width(); ++x) {
      const rgb_matrix::Color want = expected.At(x, y), got = panel.At(x, y);
      const int wants[3] = {want.r, want.g, want.b};
      const int gots[3] = {got.r, got.g, got.b};
      for (int ch = 0; ch < 3; ++ch) {
        // With low 0 and high 255, an expected orange (255, 165, 0) is checked in red and blue
        // only: 165 is neither <= 0 nor >= 255.
        const bool compared = wants[ch] <= low || wants[ch] >= high;
        if (compared && wants[ch] != gots[ch]) {
          why << "pixel (" << x << ", " << y << ") is " << int(got.r) << ","
              << int(got.g) << "," << int(got.b) << ", expected " << int(want.r)
              << "," << int(want.g) << "," << int(want.b);
          return why.str();
        }
      }
    }
  }
  return "";
}

}  // namespace

std::string CompareWithPanel(const MemoryCanvas &expected,
                             const MemoryCanvas &panel) {
  return Compare(expected, panel, 0, 255);
}

std::string ComparePictures(const MemoryCanvas &expected,
                            const MemoryCanvas &actual) {
  // With low at 255 every level passes the first test, so no channel is skipped.
  return Compare(expected, actual, 255, 0);
}

bool WaitForPanel(const std::string &png_path, const MemoryCanvas &expected,
                  int timeout_ms, std::string *why) {
  *why = "no panel picture at " + png_path;
  // The message set above survives only if no picture could be read during the wait; each readable
  // one replaces it with its own difference.
  return WaitUntil(
      [&] {
        MemoryCanvas panel(0, 0);
        if (!ReadPanelPicture(png_path, &panel)) return false;
        *why = CompareWithPanel(expected, panel);
        return why->empty();
      },
      timeout_ms);
}

bool BuildFonts::Load() {
  const char *build = getenv("STATION_BUILD_DIR");
  if (build == nullptr) return false;
  const std::string dir = std::string(build) + "/matrix/fonts/";
  return small.LoadFont((dir + "6x9.bdf").c_str()) &&
         large.LoadFont((dir + "9x18B.bdf").c_str());
}

void DrawScreenTexts(const BuildFonts &fonts,
                     const std::vector<ScreenText> &texts,
                     MemoryCanvas *canvas) {
  const rgb_matrix::Color black(0, 0, 0);
  for (const ScreenText &t : texts) {
    // The background colour makes DrawText write the unlit pixels of a glyph too, so a later text
    // covers an earlier one where they overlap.
    rgb_matrix::DrawText(canvas, t.large ? fonts.large : fonts.small, t.x,
                         t.baseline, t.color, &black, t.text.c_str(), 0);
  }
}

}  // namespace testing_support
