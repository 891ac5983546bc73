// Which Raspberry Pi this is, from /proc/cpuinfo or the device tree. All
// files are read under the system root, so the emulated board and tests can
// supply their own.
#include "pi-board.h"

#include <stdio.h>
#include <string.h>

#include <string>

#include "file-readers.h"
#include "system-files.h"

namespace rgb_matrix {

namespace {
constexpr const char kCpuInfoPath[] = "/proc/cpuinfo";
constexpr const char kDeviceTreeRevisionPath[] =
    "/proc/device-tree/system/linux,revision";

// Found by the one-time model determination; 0 when none was found.
uint32_t pi_revision = 0;

uint32_t read_be32(const uint8_t *p) {
  return (static_cast<uint32_t>(p[0]) << 24) |
         (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

RaspberryPiModel ModelFromRevision(uint32_t revision) {
  switch ((revision >> 4) & 0xff) {
    case 0x00: case 0x01: case 0x02: case 0x03:
    case 0x05: case 0x06: case 0x09: case 0x0c:
      return PI_MODEL_1;
    case 0x04: case 0x12:
      return PI_MODEL_2;
    case 0x11: case 0x13: case 0x14:
      return PI_MODEL_4;
    default:
      return PI_MODEL_3;
  }
}

RaspberryPiModel DetermineRaspberryModel() {
  // The board that failed has given its reason; there is nothing to read.
  if (internal::SystemRoot() == internal::kNoSystemRoot) return PI_MODEL_3;
  uint32_t revision = ReadRevisionFromProcCpuinfo();
  if (revision == 0) revision = ReadRevisionFromDeviceTree();
  if (revision == 0) {
    fprintf(stderr, "Unknown Revision: Could not determine Pi model\n");
    return PI_MODEL_3;
  }
  pi_revision = revision;
  return ModelFromRevision(revision);
}
}  // namespace

uint32_t ReadRevisionFromProcCpuinfo() {
  char buffer[4096];
  const std::string path = internal::SystemPath(kCpuInfoPath);
  if (ReadTextFileToBuffer(buffer, sizeof(buffer), path.c_str()) < 0) {
    fprintf(stderr, "Reading cpuinfo: Could not determine Pi model\n");
    return 0;
  }
  // Case-sensitive: the per-core lines spell it in lower case.
  const char *key = strstr(buffer, "Revision");
  if (key == NULL) {
    fprintf(stderr, "non-existent Revision: Could not determine Pi model\n");
    return 0;
  }
  // The value belongs to this line; a ':' further down is another key's.
  const char *colon = strchr(key, ':');
  const char *end_of_line = strchr(key, '\n');
  if (colon == NULL || (end_of_line != NULL && colon > end_of_line)) return 0;
  unsigned int revision;
  if (sscanf(colon + 1, "%x", &revision) != 1) return 0;
  return revision;
}

uint32_t ReadRevisionFromDeviceTree() {
  uint8_t buffer[4];
  const std::string path = internal::SystemPath(kDeviceTreeRevisionPath);
  if (ReadBinaryFileToBuffer(buffer, sizeof(buffer), path.c_str()) <
      static_cast<int>(sizeof(buffer))) {
    fprintf(stderr, "Failed to read revision from %s\n", path.c_str());
    return 0;
  }
  return read_be32(buffer);
}

RaspberryPiModel GetPiModel() {
  // Thread-safe one-time initialisation: concurrent first callers wait.
  static const RaspberryPiModel pi_model = DetermineRaspberryModel();
  return pi_model;
}

uint32_t GetPiRevision() {
  GetPiModel();
  return pi_revision;
}


int GetNumCores() { return GetPiModel() == PI_MODEL_1 ? 1 : 4; }

}  // namespace rgb_matrix
