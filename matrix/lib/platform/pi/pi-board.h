// Which Raspberry Pi this is: the board model from its revision code.
#ifndef RGBMATRIX_PI_BOARD_H
#define RGBMATRIX_PI_BOARD_H

#include <stdint.h>

namespace rgb_matrix {

enum RaspberryPiModel {
  PI_MODEL_1 = 0,
  PI_MODEL_2 = 1,
  PI_MODEL_3 = 2,
  PI_MODEL_4 = 3,
  PI_MODEL_5 = 4,  // BCM2712: the header is driven by its RP1 south bridge.
};

// The board family; determined once per process.
RaspberryPiModel GetPiModel();
// The revision code that model determination found; 0 when none was found
// (the board is then not known to be a Raspberry Pi).
uint32_t GetPiRevision();

int GetNumCores();

uint32_t ReadRevisionFromProcCpuinfo();
uint32_t ReadRevisionFromDeviceTree();
// Whether /proc/device-tree/compatible names the chip "brcm,bcm2712".
bool DeviceTreeNamesBcm2712();
// The processor field of a new-style revision code (bit 23 set: bits 12 to
// 15, 4 for the BCM2712); -1 for an old-style code.
int ProcessorOfRevision(uint32_t revision);
// The board's name for messages ("Raspberry Pi 5" for PI_MODEL_5).
const char *PiModelName(RaspberryPiModel model);

}  // namespace rgb_matrix

#endif  // RGBMATRIX_PI_BOARD_H
