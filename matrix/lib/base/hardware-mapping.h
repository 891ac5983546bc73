// The GPIO pins of one adapter board.
#ifndef RGBMATRIX_HARDWARE_MAPPING_H
#define RGBMATRIX_HARDWARE_MAPPING_H

#include "gpio-bits.h"

namespace rgb_matrix {

struct HardwareMapping {
  const char *name;
  int max_parallel_chains;  // 0 in the table; counted on first selection.

  gpio_bits_t output_enable;
  gpio_bits_t clock;
  gpio_bits_t strobe;

  gpio_bits_t a, b, c, d, e;

  gpio_bits_t p0_r1, p0_g1, p0_b1;
  gpio_bits_t p0_r2, p0_g2, p0_b2;
  gpio_bits_t p1_r1, p1_g1, p1_b1;
  gpio_bits_t p1_r2, p1_g2, p1_b2;
  gpio_bits_t p2_r1, p2_g1, p2_b1;
  gpio_bits_t p2_r2, p2_g2, p2_b2;
  gpio_bits_t p3_r1, p3_g1, p3_b1;
  gpio_bits_t p3_r2, p3_g2, p3_b2;
  gpio_bits_t p4_r1, p4_g1, p4_b1;
  gpio_bits_t p4_r2, p4_g2, p4_b2;
  gpio_bits_t p5_r1, p5_g1, p5_b1;
  gpio_bits_t p5_r2, p5_g2, p5_b2;
};

// Seven rows and a terminating row whose name is NULL.
extern struct HardwareMapping matrix_hardware_mappings[];

}  // namespace rgb_matrix

#endif  // RGBMATRIX_HARDWARE_MAPPING_H
