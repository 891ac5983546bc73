// Draws the package's boot picture, 128 x 64, in the eight colours that a
// panel with one PWM bit shows: the station's name, a line of text, three
// waves of air, and three rating colours as a band along the bottom.
//   boot-picture SMALL_FONT LARGE_FONT OUTPUT.png
#include <png.h>
#include <stdint.h>
#include <stdio.h>

#include <vector>

#include "canvas.h"
#include "graphics.h"

namespace {

constexpr int kWidth = 128, kHeight = 64;

class Picture : public rgb_matrix::Canvas {
 public:
  int width() const override { return kWidth; }
  int height() const override { return kHeight; }
  void SetPixel(int x, int y, uint8_t r, uint8_t g, uint8_t b) override {
    if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) return;
    uint8_t *p = &rgb_[(y * kWidth + x) * 3];
    p[0] = r, p[1] = g, p[2] = b;
  }
  void Clear() override { Fill(0, 0, 0); }
  void Fill(uint8_t r, uint8_t g, uint8_t b) override {
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) SetPixel(x, y, r, g, b);
  }
  bool Write(const char *path) const {
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    image.width = kWidth;
    image.height = kHeight;
    image.format = PNG_FORMAT_RGB;
    return png_image_write_to_file(&image, path, 0, rgb_.data(), 0, nullptr) != 0;
  }

 private:
  std::vector<uint8_t> rgb_ = std::vector<uint8_t>(kWidth * kHeight * 3);
};

// The width of a text in a font, to centre it.
int TextWidth(const rgb_matrix::Font &font, const char *text) {
  int width = 0;
  for (const char *c = text; *c; ++c) width += font.CharacterWidth(*c);
  return width;
}

void Centred(Picture *picture, const rgb_matrix::Font &font, int baseline,
             const rgb_matrix::Color &color, const char *text) {
  rgb_matrix::DrawText(picture, font, (kWidth - TextWidth(font, text)) / 2,
                       baseline, color, text);
}

// A wave of air: a sine-like run of line pieces across the panel.
void Wave(Picture *picture, int y, int phase, const rgb_matrix::Color &color) {
  static const int kShape[8] = {0, 1, 2, 2, 1, 0, -1, -1};
  for (int x = 0; x + 4 <= kWidth; x += 4) {
    rgb_matrix::DrawLine(picture, x, y + kShape[(x / 4 + phase) % 8], x + 4,
                         y + kShape[(x / 4 + phase + 1) % 8], color);
  }
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: %s SMALL_FONT LARGE_FONT OUTPUT.png\n", argv[0]);
    return 2;
  }
  rgb_matrix::Font small, large;
  if (!small.LoadFont(argv[1]) || !large.LoadFont(argv[2])) return 1;
  Picture picture;
  const rgb_matrix::Color white(255, 255, 255), cyan(0, 255, 255),
      blue(0, 0, 255), green(0, 255, 0), yellow(255, 255, 0), red(255, 0, 0);
  Wave(&picture, 4, 0, blue);
  Wave(&picture, 9, 3, cyan);
  Centred(&picture, large, 15 + large.baseline(), white, "BRIZEL");
  Centred(&picture, small, 35 + small.baseline(), cyan, "air quality");
  Centred(&picture, small, 44 + small.baseline(), cyan, "station");
  const rgb_matrix::Color band[3] = {green, yellow, red};
  for (int i = 0; i < 3; ++i) {
    for (int y = 58; y < kHeight; ++y) {
      rgb_matrix::DrawLine(&picture, i * 43 + 1, y, i * 43 + 40, y, band[i]);
    }
  }
  if (!picture.Write(argv[3])) {
    fprintf(stderr, "%s: could not write the picture\n", argv[3]);
    return 1;
  }
  return 0;
}
