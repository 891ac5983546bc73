// Pixel mapper configurations on a small in-memory matrix.
// Input: one byte of geometry (chain, parallel), one of multiplexing, then
// the configuration text.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include <string>

#include "led-matrix.h"
#include "library-messages.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  DiscardLibraryMessages();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 2) return 0;
  const uint8_t geometry = data[0];
  const int multiplexing = data[1] % 20;
  const std::string config(reinterpret_cast<const char *>(data + 2), size - 2);

  rgb_matrix::RGBMatrix::Options options;
  options.rows = 16;
  options.cols = 32;
  options.chain_length = 1 + (geometry & 3);
  options.parallel = 1 + ((geometry >> 2) & 3) % 3;
  options.multiplexing = multiplexing;
  options.pwm_bits = 1;
  options.pixel_mapper_config = config.c_str();
  rgb_matrix::RuntimeOptions runtime;
  runtime.do_gpio_init = false;
  runtime.drop_privileges = 0;
  runtime.daemon = 0;

  rgb_matrix::RGBMatrix *matrix =
      rgb_matrix::RGBMatrix::CreateFromOptions(options, runtime);
  if (matrix == NULL) __builtin_trap();
  const int width = matrix->width();
  const int height = matrix->height();
  if (width <= 0 || height <= 0) __builtin_trap();
  // Drawing over and beyond the mapped canvas stays inside the frame.
  matrix->SetPixel(0, 0, 255, 255, 255);
  matrix->SetPixel(width - 1, height - 1, 255, 0, 0);
  matrix->SetPixel(width, height, 0, 255, 0);
  matrix->Fill(1, 2, 3);
  delete matrix;
  return 0;
}
