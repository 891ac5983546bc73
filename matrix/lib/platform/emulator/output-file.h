// How the emulated board opens the files it writes (picture, trace,
// terminal preview): where another local user may plant a link or a file of
// theirs, a program running as root must not write through it.
#ifndef RGBMATRIX_EMULATOR_OUTPUT_FILE_H
#define RGBMATRIX_EMULATOR_OUTPUT_FILE_H

#include "emulator/emulator-layer.h"

#include <string>

namespace rgb_matrix {
namespace internal {
namespace emulator {

// Opens path for writing (close-on-exec), creating it with mode 0644 if it
// is missing; nothing is truncated. Refused when path is a symbolic link, or
// not a regular file of this user with one link. For a terminal (terminal
// set) a character device is taken too, and the descriptor stays
// non-blocking, so that a terminal that stops reading can't hold its writer;
// files are blocking. -1 and *why ("is a symbolic link", ...) on refusal or
// failure.
int OpenOutputFile(const std::string &path, bool terminal,
                   std::string *why);

// Creates a file of a fresh name beside path (path + ".XXXXXX"),
// O_CREAT|O_EXCL|O_NOFOLLOW, readable and writable by its owner only.
// Its descriptor, with *temp naming it; -1 on failure.
int CreateFileBeside(const std::string &path, std::string *temp);

}  // namespace emulator
}  // namespace internal
}  // namespace rgb_matrix

#endif  // RGBMATRIX_EMULATOR_OUTPUT_FILE_H
