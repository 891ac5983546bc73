#include "split-reveal.h"

#include <stdio.h>
#include <string.h>

#include <exception>
#include <list>

namespace boot_splash {

namespace {

// GraphicsMagick copies the file name into a fixed buffer of this size and
// terminates it at the name's full length, so a longer name would overrun it.
constexpr size_t kMaxImagePathLength = MaxTextExtent - 1;

// A quantum this small or smaller counts as opaque (0 is fully opaque).
constexpr Magick::Quantum kOpaqueEnough = 255;

void CopyImageRow(const Magick::Image &image, int image_row,
                  rgb_matrix::Canvas *canvas, int canvas_row) {
  const int columns = static_cast<int>(image.columns());
  for (int x = 0; x < columns && x < canvas->width(); ++x) {
    const Magick::Color color = image.pixelColor(x, image_row);
    if (color.alphaQuantum() > kOpaqueEnough) continue;
    canvas->SetPixel(x, canvas_row, color.redQuantum() / 257,
                     color.greenQuantum() / 257, color.blueQuantum() / 257);
  }
}

}  // namespace

std::vector<Magick::Image> LoadImageAndScaleImage(const char *filename,
                                                  int target_width,
                                                  int target_height) {
  std::vector<Magick::Image> result;
  if (strlen(filename) > kMaxImagePathLength) {
    fprintf(stderr, "Image path longer than %zu bytes: %.40s...\n",
            kMaxImagePathLength, filename);
    return result;
  }
  std::list<Magick::Image> frames;
  try {
    Magick::readImages(&frames, filename);
  } catch (const std::exception &e) {
    if (*e.what()) fprintf(stderr, "%s\n", e.what());
    return result;
  }
  if (frames.empty()) {
    fprintf(stderr, "No image found.");
    return result;
  }
  // Coalescing and scaling report errors the same way reading does; a
  // picture that cannot be prepared is treated as one that cannot be read.
  try {
    if (frames.size() > 1) {
      Magick::coalesceImages(&result, frames.begin(), frames.end());
    } else {
      result.push_back(frames.front());
    }
    for (Magick::Image &image : result) {
      image.scale(Magick::Geometry(target_width, target_height, 0, 0));
    }
  } catch (const std::exception &e) {
    if (*e.what()) fprintf(stderr, "%s\n", e.what());
    result.clear();
  }
  return result;
}

void CopyImageToCanvasWithSplitReveal(const Magick::Image &image,
                                      rgb_matrix::Canvas *canvas,
                                      float progress) {
  const int height = canvas->height();
  const int half = height / 2;
  const int revealed = static_cast<int>(half * progress);
  const int image_rows = static_cast<int>(image.rows());
  canvas->Clear();
  for (int y = 0; y < revealed && y < half; ++y) {
    if (y < image_rows) CopyImageRow(image, y, canvas, y);
  }
  for (int k = 0; k < revealed && k < half; ++k) {
    const int canvas_row = height - 1 - k;
    const int image_row = image_rows - 1 - k;
    if (image_row >= half && image_row < image_rows && canvas_row >= half) {
      CopyImageRow(image, image_row, canvas, canvas_row);
    }
  }
}

}  // namespace boot_splash
