// The directory that stands in for /proc, /sys and /dev on the emulated
// board: what board detection reads and start-up tuning writes.
#ifndef RGBMATRIX_EMULATOR_BOARD_ROOT_H
#define RGBMATRIX_EMULATOR_BOARD_ROOT_H

#include <stdint.h>

#include <string>

namespace rgb_matrix {
namespace internal {
namespace emulator {

// The revision code the emulated board reports (pi1 .. pi4); 0 if unknown.
uint32_t BoardRevision(const std::string &board);

// Fills dir with the board's files: /proc/cpuinfo and the device-tree
// revision, /proc/modules without the sound module, the /proc/sys and /sys
// files that start-up tuning writes, and an isolated-cpus file naming
// core 3. False (and *error) when a file can't be made.
bool MakeBoardRoot(const std::string &dir, const std::string &board,
                   std::string *error);

// Removes a tree made by MakeBoardRoot (best effort).
void RemoveTree(const std::string &dir);

}  // namespace emulator
}  // namespace internal
}  // namespace rgb_matrix

#endif  // RGBMATRIX_EMULATOR_BOARD_ROOT_H
