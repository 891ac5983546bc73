// Reading the small files of /proc and /sys.
#ifndef RGBMATRIX_FILE_READERS_H
#define RGBMATRIX_FILE_READERS_H

#include <stddef.h>
#include <stdint.h>

namespace rgb_matrix {

// One read() of at most size bytes (text: size - 1 and a NUL); the byte
// count or -1.
int ReadBinaryFileToBuffer(uint8_t *buffer, size_t size, const char *filename);
int ReadTextFileToBuffer(char *buffer, size_t size, const char *filename);

// Whether /proc/modules (under the system root) lists the kernel module.
bool LinuxHasModuleLoaded(const char *name);

}  // namespace rgb_matrix

#endif  // RGBMATRIX_FILE_READERS_H
