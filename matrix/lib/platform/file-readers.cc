/*
 * Reads small files with one call into a caller's buffer and looks through the list of loaded
 * kernel modules.
 */
#include "file-readers.h"

#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "system-files.h"

namespace rgb_matrix {

int ReadBinaryFileToBuffer(uint8_t *buffer, size_t size,
                           const char *filename) {
  const int fd = open(filename, O_RDONLY);
  if (fd < 0) return -1;
  const ssize_t r = read(fd, buffer, size);
  close(fd);
  return static_cast<int>(r);
}

int ReadTextFileToBuffer(char *buffer, size_t size, const char *filename) {
  // Without this check size - 1 would wrap round to a huge size_t.
  if (size == 0) return -1;
  const int r = ReadBinaryFileToBuffer(reinterpret_cast<uint8_t *>(buffer),
                                       size - 1, filename);
  // The terminator fits because at most size - 1 bytes were read; a failed read leaves an empty
  // string.
  buffer[r < 0 ? 0 : r] = '\0';
  return r;
}

bool LinuxHasModuleLoaded(const char *name) {
  FILE *f = fopen(internal::SystemPath("/proc/modules").c_str(), "r");
  if (!f) return false;
  const size_t len = strlen(name);
  char line[256];
  bool found = false;
  while (fgets(line, sizeof(line), f)) {
    if (strncmp(line, name, len) == 0) {
      found = true;
      break;
    }
  }
  fclose(f);
  return found;
}

}  // namespace rgb_matrix
