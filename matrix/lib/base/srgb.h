// Linear light to 8-bit sRGB: how a panel's light is shown to the eye in a
// picture (the emulated panel's, and the live picture of a frame).
#ifndef RGBMATRIX_SRGB_H
#define RGBMATRIX_SRGB_H

#include <math.h>
#include <stdint.h>

namespace rgb_matrix {
namespace internal {

// linear: 0 (dark) .. 1 (a channel lit through every plane shown).
inline uint8_t EncodeSrgb(double linear) {
  if (linear <= 0) return 0;
  if (linear >= 1) return 255;
  const double v = linear <= 0.0031308 ? 12.92 * linear
                                       : 1.055 * pow(linear, 1 / 2.4) - 0.055;
  return static_cast<uint8_t>(lround(v * 255));
}

}  // namespace internal
}  // namespace rgb_matrix

#endif  // RGBMATRIX_SRGB_H
