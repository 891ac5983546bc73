/*
 * Turns a frame's bit planes into an sRGB image in two stages. First the lit times and the four
 * start planes give each plane a weight; then, for one double row at a time, every set bit in the
 * plane words adds its plane's weight to the light of one column and colour line. A GPIO word
 * carries one column of all chains at once, which is why the sums are collected before they are
 * spread over the image rows. PlaneTimings makes lit times in the form PlaneShowing holds, and
 * CopyFramePlanes extracts words that FramePlanes can point to.
 */
#include "panel-picture.h"

#include <algorithm>

#include "framebuffer-internal.h"
#include "hardware-mapping.h"
#include "srgb.h"

namespace rgb_matrix {
namespace internal {

std::vector<int> PlaneTimings(int pwm_lsb_nanoseconds, int dither_bits) {
  std::vector<int> timings;
  int timing_ns = pwm_lsb_nanoseconds;
  for (int b = 0; b < kBitPlanes; ++b) {
    timings.push_back(timing_ns);
    // Doubling takes effect on the next plane: a base of 100 ns with 2 dither bits gives 100, 100,
    // 100, 200, 400 and so on.
    if (b >= dither_bits) timing_ns *= 2;
  }
  return timings;
}

void CopyFramePlanes(const Framebuffer &frame, std::vector<gpio_bits_t> *words,
                     int *pwm_bits) {
  const gpio_bits_t *begin = frame.bitplane_buffer();
  // buffer_size() counts bytes, while the pointer range counts words.
  words->assign(begin, begin + frame.buffer_size() / sizeof(gpio_bits_t));
  *pwm_bits = frame.pwmbits();
}

PanelPicture FramePicture(const Framebuffer &frame, const HardwareMapping &h,
                          const PlaneShowing &showing) {
  return FramePicture(FramePlanes{frame.bitplane_buffer(), frame.rows(),
                                  frame.columns(), frame.parallel(),
                                  frame.pwmbits()},
                      h, showing);
}

PanelPicture FramePicture(const FramePlanes &frame, const HardwareMapping &h,
                          const PlaneShowing &showing) {
  const int rows = frame.rows, double_rows = rows / 2;
  const int columns = frame.columns;
  const int chains = std::min(frame.parallel, 6);
  // The number of low planes left out: 0 when pwm_bits equals kBitPlanes. A pwm_bits of 0 or less
  // counts as 1, so the highest plane remains.
  const int top_planes =
      kBitPlanes - std::max(1, std::min<int>(frame.pwm_bits, kBitPlanes));
  // Each plane's share of the light over the four refreshes of a dither
  // cycle, and of a channel lit through all of them.
  double weight[kBitPlanes] = {};
  double full = 0;
  for (int refresh = 0; refresh < 4; ++refresh) {
    const int low = std::max(showing.start_bits[refresh], top_planes);
    for (int b = low; b < kBitPlanes; ++b) {
      const double ns = b < static_cast<int>(showing.plane_ns.size())
                            ? showing.plane_ns[b] : 0;
      weight[b] += ns;
      full += ns;
    }
  }
  PanelPicture picture;
  picture.width = columns;
  picture.height = rows * chains;
  picture.rgb.assign(static_cast<size_t>(picture.width) * picture.height * 3, 0);
  // Without any lit time the picture stays black at its full size, and the division by full below
  // is never reached.
  if (full <= 0) return picture;

  // Every value a channel can take over the shown planes, encoded once.
  const gpio_bits_t *chain_pins = &h.p0_r1;
  const gpio_bits_t *planes = frame.words;
  std::vector<double> light(static_cast<size_t>(columns) * 6 * chains);
  for (int d = 0; d < double_rows; ++d) {
    std::fill(light.begin(), light.end(), 0.0);
    for (int b = 0; b < kBitPlanes; ++b) {
      if (weight[b] == 0) continue;
      // Words are ordered by double row, then plane, then column.
      const gpio_bits_t *words =
          planes + static_cast<size_t>(d * kBitPlanes + b) * columns;
      for (int c = 0; c < columns; ++c) {
        for (int line = 0; line < 6 * chains; ++line) {
          // Indexing from p0_r1 relies on the mapping keeping its colour pins adjacent, six per
          // chain, in the order r, g, b of the upper half and then of the lower.
          if (words[c] & chain_pins[line]) {
            light[static_cast<size_t>(c) * 6 * chains + line] += weight[b];
          }
        }
      }
    }
    for (int line = 0; line < 6 * chains; ++line) {
      const int chain = line / 6, i = line % 6;
      const int y = chain * rows + d + (i < 3 ? 0 : double_rows);
      uint8_t *out = &picture.rgb[static_cast<size_t>(y) * columns * 3 + i % 3];
      for (int c = 0; c < columns; ++c) {
        out[c * 3] = EncodeSrgb(light[static_cast<size_t>(c) * 6 * chains + line] / full);
      }
    }
  }
  return picture;
}

}  // namespace internal
}  // namespace rgb_matrix
