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
};

// The board family; determined once per process.
RaspberryPiModel GetPiModel();
// The revision code that model determination found; 0 when none was found
// (the board is then not known to be a Raspberry Pi).
uint32_t GetPiRevision();

int GetNumCores();

uint32_t ReadRevisionFromProcCpuinfo();
uint32_t ReadRevisionFromDeviceTree();

}  // namespace rgb_matrix

#endif  // RGBMATRIX_PI_BOARD_H
