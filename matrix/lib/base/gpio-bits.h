#ifndef RGBMATRIX_GPIO_BITS_H
#define RGBMATRIX_GPIO_BITS_H

#include <stdint.h>

namespace rgb_matrix {
// One bit per GPIO pin: bit n is GPIO n.
typedef uint32_t gpio_bits_t;
}  // namespace rgb_matrix

#endif  // RGBMATRIX_GPIO_BITS_H
