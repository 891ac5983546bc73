/*
 * Builds and removes the tree of small files that an emulated Raspberry Pi shows in place of
 * /proc, /sys and /dev. The board name is looked up in a fixed table, whose entry supplies the
 * cpuinfo text and the device-tree revision; the other files are the same for each board. Writing
 * stops at the first failure, which is reported in the caller's error string, and files already
 * made stay.
 */
#include "emulator/board-root.h"

#include <errno.h>
#include <fcntl.h>
#include <ftw.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rgb_matrix {
namespace internal {
namespace emulator {

namespace {
struct BoardProfile {
  const char *name;
  uint32_t revision;  // Type field (bits 4..11) picks the board family.
  const char *model;
  int cores;
};

// In 0xc03111, bits 4..11 are 0x11, the Pi 4 type. Revision and model go out together in cpuinfo,
// so keep them in step when adding a board.
constexpr BoardProfile kProfiles[] = {
    {"pi1", 0x900032, "Raspberry Pi Model B Plus Rev 1.2", 1},
    {"pi2", 0xa01041, "Raspberry Pi 2 Model B Rev 1.1", 4},
    {"pi3", 0xa02082, "Raspberry Pi 3 Model B Rev 1.2", 4},
    {"pi4", 0xc03111, "Raspberry Pi 4 Model B Rev 1.1", 4},
};

const BoardProfile *FindProfile(const std::string &board) {
  for (const BoardProfile &p : kProfiles) {
    if (board == p.name) return &p;
  }
  return nullptr;
}

// Makes each parent in turn, like mkdir -p: /tmp/b/proc gives /tmp, /tmp/b and /tmp/b/proc.
// Starting at 1 keeps a leading slash from yielding an empty prefix, and a directory that already
// exists is no error.
bool MakeDirs(const std::string &path, std::string *error) {
  for (size_t i = 1; i <= path.size(); ++i) {
    if (i < path.size() && path[i] != '/') continue;
    const std::string prefix = path.substr(0, i);
    if (mkdir(prefix.c_str(), 0755) != 0 && errno != EEXIST) {
      *error = prefix + ": " + strerror(errno);
      return false;
    }
  }
  return true;
}

bool WriteFile(const std::string &dir, const std::string &relative,
               const std::string &content, std::string *error) {
  const std::string path = dir + relative;
  if (!MakeDirs(path.substr(0, path.rfind('/')), error)) return false;
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) {
    *error = path + ": " + strerror(errno);
    return false;
  }
  const bool ok =
      write(fd, content.data(), content.size()) ==
      static_cast<ssize_t>(content.size());
  close(fd);
  if (!ok) *error = path + ": short write";
  return ok;
}

std::string CpuInfo(const BoardProfile &p) {
  std::string text;
  char line[160];
  for (int core = 0; core < p.cores; ++core) {
    // The per-core lines spell "revision" in lower case.
    snprintf(line, sizeof(line),
             "processor\t: %d\nmodel name\t: ARMv7 Processor rev 4 (v7l)\n"
             "BogoMIPS\t: 38.40\nCPU architecture: 7\nCPU revision\t: 4\n\n",
             core);
    text += line;
  }
  // snprintf cuts off what doesn't fit in the 160 bytes, so a much longer model name needs a
  // bigger buffer.
  snprintf(line, sizeof(line),
           "Hardware\t: BCM2835\nRevision\t: %06x\nSerial\t\t: "
           "00000000e1ec0de5\nModel\t\t: %s\n",
           p.revision, p.model);
  return text + line;
}

// Returns 0 even if remove fails, so that the walk goes on to the other entries.
int RemoveEntry(const char *path, const struct stat *, int, struct FTW *) {
  remove(path);
  return 0;
}
}  // namespace

uint32_t BoardRevision(const std::string &board) {
  const BoardProfile *p = FindProfile(board);
  return p ? p->revision : 0;
}

bool MakeBoardRoot(const std::string &dir, const std::string &board,
                   std::string *error) {
  const BoardProfile *p = FindProfile(board);
  if (!p) {
    *error = "no profile for board " + board;
    return false;
  }
  // Device-tree cells are big-endian: 0xc03111 becomes 00 c0 31 11. The string below is given its
  // length because the first byte is zero.
  const unsigned char dt_revision[4] = {
      static_cast<unsigned char>(p->revision >> 24),
      static_cast<unsigned char>(p->revision >> 16),
      static_cast<unsigned char>(p->revision >> 8),
      static_cast<unsigned char>(p->revision)};
  return WriteFile(dir, "/proc/cpuinfo", CpuInfo(*p), error) &&
         WriteFile(dir, "/proc/device-tree/system/linux,revision",
                   std::string(reinterpret_cast<const char *>(dt_revision), 4),
                   error) &&
         // The sound module shares the PWM block; the emulated board has none.
         WriteFile(dir, "/proc/modules",
                   "i2c_dev 20480 0 - Live 0x0000000000000000\n"
                   "spidev 20480 0 - Live 0x0000000000000000\n"
                   "ipv6 454656 30 - Live 0x0000000000000000\n",
                   error) &&
         WriteFile(dir, "/proc/sys/kernel/sched_rt_runtime_us", "950000\n",
                   error) &&
         WriteFile(dir, "/sys/devices/system/cpu/cpu3/cpufreq/scaling_governor",
                   "ondemand\n", error) &&
         WriteFile(dir, "/sys/devices/system/cpu/isolated", "3\n", error) &&
         MakeDirs(dir + "/dev", error);
}

void RemoveTree(const std::string &dir) {
  if (dir.empty() || dir == "/") return;
  // Depth first, so that a directory's entries go before the directory itself; symbolic links are
  // removed, not followed.
  nftw(dir.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

}  // namespace emulator
}  // namespace internal
}  // namespace rgb_matrix
