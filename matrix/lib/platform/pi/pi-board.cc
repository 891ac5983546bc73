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
constexpr const char kDeviceTreeCompatiblePath[] =
    "/proc/device-tree/compatible";
constexpr int kBcm2712Processor = 4;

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
  // A BCM2712 named by either the revision or the device tree makes the
  // board a Pi 5: its Pi 1-4 addresses are never to be mapped.
  const bool bcm2712 = DeviceTreeNamesBcm2712() ||
                       ProcessorOfRevision(revision) == kBcm2712Processor;
  if (revision == 0 && !bcm2712) {
    fprintf(stderr, "Unknown Revision: Could not determine Pi model\n");
    return PI_MODEL_3;
  }
  pi_revision = revision;
  return bcm2712 ? PI_MODEL_5 : ModelFromRevision(revision);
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

bool DeviceTreeNamesBcm2712() {
  // NUL-separated strings; the last one may lack its NUL.
  char buffer[512];
  const std::string path = internal::SystemPath(kDeviceTreeCompatiblePath);
  const int size = ReadBinaryFileToBuffer(reinterpret_cast<uint8_t *>(buffer),
                                          sizeof(buffer), path.c_str());
  static constexpr char kBcm2712[] = "brcm,bcm2712";
  for (int start = 0; start < size;) {
    const int length = strnlen(buffer + start, size - start);
    if (length == static_cast<int>(sizeof(kBcm2712)) - 1 &&
        memcmp(buffer + start, kBcm2712, length) == 0)
      return true;
    start += length + 1;
  }
  return false;
}

int ProcessorOfRevision(uint32_t revision) {
  if (!(revision & (1u << 23))) return -1;
  return (revision >> 12) & 0xf;
}

const char *PiModelName(RaspberryPiModel model) {
  switch (model) {
    case PI_MODEL_1: return "Raspberry Pi 1";
    case PI_MODEL_2: return "Raspberry Pi 2";
    case PI_MODEL_3: return "Raspberry Pi 3";
    case PI_MODEL_4: return "Raspberry Pi 4";
    case PI_MODEL_5: return "Raspberry Pi 5";
  }
  return "Raspberry Pi";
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
