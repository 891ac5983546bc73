// The Raspberry Pi 1-4 family (platform.h): the GPIO, system timer, PWM and
// clock manager blocks of the BCM2835, BCM2836, BCM2837 and BCM2711, which
// the Raspberry Pi platform maps and the emulated board emulates.
#ifndef RGBMATRIX_PI_FAMILY_H
#define RGBMATRIX_PI_FAMILY_H

#include "platform.h"

namespace rgb_matrix {
namespace internal {

BoardFamily &PiFamily();

}  // namespace internal
}  // namespace rgb_matrix

#endif  // RGBMATRIX_PI_FAMILY_H
