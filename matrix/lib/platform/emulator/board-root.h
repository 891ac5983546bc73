// The directory that stands in for /proc, /sys and /dev on the emulated
// board: what board detection reads and start-up tuning writes.
#ifndef RGBMATRIX_EMULATOR_BOARD_ROOT_H
#define RGBMATRIX_EMULATOR_BOARD_ROOT_H

#include "emulator/emulator-layer.h"

#include <stdint.h>
#include <sys/types.h>

#include <string>

namespace rgb_matrix {
namespace internal {
namespace emulator {

// The revision code the emulated board reports (pi1 .. pi5); 0 if unknown.
uint32_t BoardRevision(const std::string &board);

// Fills dir with the board's files: /proc/cpuinfo and the device-tree
// revision (and on a Pi 5 its compatible strings; no board has /dev/mem), /proc/modules without the sound module, the /proc/sys and /sys
// files that start-up tuning writes, and an isolated-cpus file naming
// core 3. False (and *error) when a file can't be made.
bool MakeBoardRoot(const std::string &dir, const std::string &board,
                   std::string *error);

// Removes a tree made by MakeBoardRoot (best effort): only a directory of
// this user, walked by descriptors without following symlinks or leaving
// its file system.
void RemoveTree(const std::string &dir);

// A private root is "<tmp>/<prefix><pid>-XXXXXX", holding the lock file that
// every process sharing the board keeps locked (flock) while it lives.
extern const char kPrivateRootPrefix[];
extern const char kRootLockName[];

bool ProcessEnded(pid_t pid);

// A process killed by a signal leaves its private root behind; this removes
// such roots in tmp_dir, of ended processes, made by this user, whose lock
// file is this user's and unlocked. Roots of other users stay.
void RemoveRootsOfEndedProcesses(const std::string &tmp_dir);

// True, naming the directory in *which, when root's proc or sys is the
// kernel's own procfs or sysfs (root=/, or a link or bind mount to them):
// tuning written there would change the host.
bool IsHostSystemRoot(const std::string &root, std::string *which);

}  // namespace emulator
}  // namespace internal
}  // namespace rgb_matrix

#endif  // RGBMATRIX_EMULATOR_BOARD_ROOT_H
