// Reading the emulated panel's picture and comparing it with the picture a
// test expects.
#ifndef STATION_TESTING_PANEL_PICTURE_H
#define STATION_TESTING_PANEL_PICTURE_H

#include <string>
#include <vector>

#include "graphics.h"
#include "testing/memory-canvas.h"

namespace testing_support {

// The PNG the emulator writes (one pixel per LED) into *picture, which gets
// the picture's size. False when there is no readable picture yet.
bool ReadPanelPicture(const std::string &png_path, MemoryCanvas *picture);

// The panel shows full and dark channels exactly; in-between levels depend
// on the PWM bits and the luminance curve, so only 0 and 255 are compared.
// Empty when they match, else the first difference.
std::string CompareWithPanel(const MemoryCanvas &expected,
                             const MemoryCanvas &panel);

// Exact comparison of two in-memory pictures; empty when they are equal.
std::string ComparePictures(const MemoryCanvas &expected,
                            const MemoryCanvas &actual);

// Polls the picture until it matches `expected`; the last difference stays
// in *why when it never does.
bool WaitForPanel(const std::string &png_path, const MemoryCanvas &expected,
                  int timeout_ms, std::string *why);

// One text of a screen: pen x, baseline, which of the two fonts, colour.
struct ScreenText {
  int x, baseline;
  bool large;
  rgb_matrix::Color color;
  std::string text;
};

// The two station fonts of the build tree (6x9 and 9x18B).
struct BuildFonts {
  bool Load();
  rgb_matrix::Font small, large;
};

// Draws the texts in order, each on the black background the programs use.
void DrawScreenTexts(const BuildFonts &fonts,
                     const std::vector<ScreenText> &texts,
                     MemoryCanvas *canvas);

}  // namespace testing_support

#endif  // STATION_TESTING_PANEL_PICTURE_H
