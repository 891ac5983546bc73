// The Raspberry Pi 5 family (platform.h): the header's GPIO in the RP1
// south bridge, reached over PCIe through the window that /dev/gpiomem0
// maps, which the Raspberry Pi platform maps and the emulated board
// emulates.
#ifndef RGBMATRIX_PI5_FAMILY_H
#define RGBMATRIX_PI5_FAMILY_H

#include "platform.h"

namespace rgb_matrix {
namespace internal {

BoardFamily &Pi5Family();

}  // namespace internal
}  // namespace rgb_matrix

#endif  // RGBMATRIX_PI5_FAMILY_H
