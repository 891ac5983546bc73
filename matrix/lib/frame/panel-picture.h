// The picture a frame makes on the panel, computed from its bit planes: per
// LED and channel the light of the planes that the refresh shows, weighted
// by each plane's lit time and averaged over the dither cycle, relative to a
// channel lit through every plane, sRGB-encoded for the eye.
#ifndef RGBMATRIX_PANEL_PICTURE_H
#define RGBMATRIX_PANEL_PICTURE_H

#include <stdint.h>

#include <vector>

#include "gpio-bits.h"

namespace rgb_matrix {
namespace internal {

class Framebuffer;
}  // namespace internal
struct HardwareMapping;
namespace internal {

// How a refresh shows a frame: its plane timings (nanoseconds of output
// enable per plane) and the lowest plane of each of four refreshes in a row.
struct PlaneShowing {
  std::vector<int> plane_ns;
  int start_bits[4] = {0, 0, 0, 0};
};

// The lit time of each plane for the least significant bit's time and the
// dither bits: the lowest dither_bits + 1 planes share the base time, each
// one above doubles it.
std::vector<int> PlaneTimings(int pwm_lsb_nanoseconds, int dither_bits);

// The panel's LEDs as the chains are wired, one below the other: width x
// height x 3 bytes (r, g, b), width the LEDs along a chain, height the rows
// of all chains.
struct PanelPicture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;
};

// The bit planes of one frame, as a Framebuffer lays them out.
struct FramePlanes {
  const gpio_bits_t *words;
  int rows;      // Rows of one chain.
  int columns;   // LEDs along a chain.
  int parallel;  // Chains.
  int pwm_bits;
};

// A copy of a frame's plane words and its PWM bits, for FramePicture.
void CopyFramePlanes(const Framebuffer &frame, std::vector<gpio_bits_t> *words,
                     int *pwm_bits);

PanelPicture FramePicture(const FramePlanes &frame, const HardwareMapping &h,
                          const PlaneShowing &showing);
PanelPicture FramePicture(const Framebuffer &frame, const HardwareMapping &h,
                          const PlaneShowing &showing);

}  // namespace internal
}  // namespace rgb_matrix

#endif  // RGBMATRIX_PANEL_PICTURE_H
