// The /proc, /sys and /dev files the library reads and writes live under a
// system root: "/" on a real board, the emulated board's root directory in
// emulation, a directory of their own in tests.
#ifndef RGBMATRIX_SYSTEM_FILES_H
#define RGBMATRIX_SYSTEM_FILES_H

#include <string>

namespace rgb_matrix {
namespace internal {

// absolute_path ("/proc/cpuinfo") under the system root.
std::string SystemPath(const char *absolute_path);

// The root in use: "" for the real one. The platform's (DefaultSystemRoot)
// unless a test set one.
std::string SystemRoot();

// The root of a board that failed to start (it said why): nothing is
// there, and nothing is to be read or written in the host's files instead.
constexpr char kNoSystemRoot[] = "/dev/null/no-board";

// Tests: replaces the platform's root; "" gives it back.
void SetSystemRoot(const std::string &root);

}  // namespace internal
}  // namespace rgb_matrix

#endif  // RGBMATRIX_SYSTEM_FILES_H
