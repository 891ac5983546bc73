#include "emulator/board-root.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/vfs.h>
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
  // The device tree's compatible strings, NUL-separated; NULL: none.
  const char *compatible;
  size_t compatible_size;
};

constexpr char kPi5Compatible[] = "raspberrypi,5-model-b\0brcm,bcm2712";

constexpr BoardProfile kProfiles[] = {
    {"pi1", 0x900032, "Raspberry Pi Model B Plus Rev 1.2", 1, nullptr, 0},
    {"pi2", 0xa01041, "Raspberry Pi 2 Model B Rev 1.1", 4, nullptr, 0},
    {"pi3", 0xa02082, "Raspberry Pi 3 Model B Rev 1.2", 4, nullptr, 0},
    {"pi4", 0xc03111, "Raspberry Pi 4 Model B Rev 1.1", 4, nullptr, 0},
    // Processor field 4 (BCM2712), type 0x17; a 64-bit cpuinfo.
    {"pi5", 0xc04170, "Raspberry Pi 5 Model B Rev 1.0", 4, kPi5Compatible,
     sizeof(kPi5Compatible)},
};

const BoardProfile *FindProfile(const std::string &board) {
  for (const BoardProfile &p : kProfiles) {
    if (board == p.name) return &p;
  }
  return nullptr;
}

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
  const bool arm64 = p.compatible != nullptr;
  for (int core = 0; core < p.cores; ++core) {
    // The per-core lines spell "revision" in lower case.
    if (arm64) {
      snprintf(line, sizeof(line),
               "processor\t: %d\nBogoMIPS\t: 108.00\nCPU implementer\t: "
               "0x41\nCPU architecture: 8\nCPU part\t: 0xd0b\nCPU revision\t: "
               "1\n\n",
               core);
    } else {
      snprintf(line, sizeof(line),
               "processor\t: %d\nmodel name\t: ARMv7 Processor rev 4 (v7l)\n"
               "BogoMIPS\t: 38.40\nCPU architecture: 7\nCPU revision\t: "
               "4\n\n",
               core);
    }
    text += line;
  }
  snprintf(line, sizeof(line),
           "%sRevision\t: %06x\nSerial\t\t: 00000000e1ec0de5\nModel\t\t: %s\n",
           arm64 ? "" : "Hardware\t: BCM2835\n", p.revision, p.model);
  return text + line;
}

// Deeper than any board root; a bound on the descriptors the walk holds.
constexpr int kMaxTreeDepth = 32;

// The directory `name` in dir_fd, opened without following a symlink, if it
// is a directory of this user on the file system `device`; else -1.
int OpenOwnDirectory(int dir_fd, const char *name, dev_t device) {
  const int fd = openat(dir_fd, name,
                        O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st;
  if (fstat(fd, &st) != 0 || st.st_uid != geteuid() || st.st_dev != device) {
    close(fd);
    return -1;
  }
  return fd;
}

// Removes what dir_fd holds, by names relative to the directory's
// descriptor: a component swapped for a symlink meanwhile is removed as a
// link, never followed, and another file system mounted below is left alone.
void RemoveContents(int dir_fd, dev_t device, int depth) {
  const int list_fd = dup(dir_fd);
  if (list_fd < 0) return;
  DIR *dir = fdopendir(list_fd);
  if (!dir) {
    close(list_fd);
    return;
  }
  while (const struct dirent *entry = readdir(dir)) {
    const char *name = entry->d_name;
    if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0) continue;
    struct stat st;
    if (fstatat(dir_fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISDIR(st.st_mode)) {
      unlinkat(dir_fd, name, 0);
      continue;
    }
    if (depth >= kMaxTreeDepth) continue;
    const int sub = OpenOwnDirectory(dir_fd, name, device);
    if (sub < 0) continue;
    RemoveContents(sub, device, depth + 1);
    close(sub);
    unlinkat(dir_fd, name, AT_REMOVEDIR);
  }
  closedir(dir);
}

// Removes the tree `name` in parent_fd if it is a directory of this user on
// the parent's file system. With lock_name, only when that file in it is
// this user's and no process holds its lock (a board still in use).
void RemoveOwnTree(int parent_fd, const char *name, const char *lock_name) {
  struct stat parent;
  if (fstat(parent_fd, &parent) != 0) return;
  const int fd = OpenOwnDirectory(parent_fd, name, parent.st_dev);
  if (fd < 0) return;
  int lock = -1;
  if (lock_name) {
    lock = openat(fd, lock_name,
                  O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat st;
    if (lock < 0 || fstat(lock, &st) != 0 || !S_ISREG(st.st_mode) ||
        st.st_uid != geteuid() || flock(lock, LOCK_EX | LOCK_NB) != 0) {
      if (lock >= 0) close(lock);
      close(fd);
      return;
    }
  }
  RemoveContents(fd, parent.st_dev, 1);
  close(fd);
  unlinkat(parent_fd, name, AT_REMOVEDIR);
  if (lock >= 0) close(lock);
}

// The parent of path opened as a directory, and path's last component.
// The parent is reached as ".." of the directory itself, so that it is the
// directory's real parent even where the parent's path names another one
// (qemu-user's -L prefix shadows /tmp with the sysroot's).
int OpenParent(const std::string &path, std::string *name) {
  const size_t slash = path.find_last_of('/');
  *name = slash == std::string::npos ? path : path.substr(slash + 1);
  const int dir = open(path.c_str(),
                       O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dir < 0) return -1;
  const int parent = openat(dir, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  close(dir);
  return parent;
}
}  // namespace

const char kPrivateRootPrefix[] = "rgb-matrix-emulator-";
const char kRootLockName[] = ".in-use";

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
         (!p->compatible ||
          WriteFile(dir, "/proc/device-tree/compatible",
                    std::string(p->compatible, p->compatible_size), error)) &&
         MakeDirs(dir + "/dev", error);
}

void RemoveTree(const std::string &dir) {
  std::string name;
  const int parent = OpenParent(dir, &name);
  if (parent < 0) return;
  if (!name.empty() && name != "." && name != "..")
    RemoveOwnTree(parent, name.c_str(), nullptr);
  close(parent);
}

bool ProcessEnded(pid_t pid) { return kill(pid, 0) != 0 && errno == ESRCH; }

void RemoveRootsOfEndedProcesses(const std::string &tmp_dir) {
  const int dir_fd =
      open(tmp_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd < 0) return;
  const int list_fd = dup(dir_fd);
  DIR *dir = list_fd >= 0 ? fdopendir(list_fd) : nullptr;
  if (!dir) {
    if (list_fd >= 0) close(list_fd);
    close(dir_fd);
    return;
  }
  const size_t prefix = strlen(kPrivateRootPrefix);
  while (const struct dirent *entry = readdir(dir)) {
    if (strncmp(entry->d_name, kPrivateRootPrefix, prefix) != 0) continue;
    const long pid = strtol(entry->d_name + prefix, nullptr, 10);
    if (pid > 0 && ProcessEnded(pid))
      RemoveOwnTree(dir_fd, entry->d_name, kRootLockName);
  }
  closedir(dir);
  close(dir_fd);
}

bool IsHostSystemRoot(const std::string &root, std::string *which) {
  static const struct {
    const char *dir;
    long magic;  // statfs f_type of the kernel's own file system.
  } kKernelDirs[] = {{"/proc", 0x9fa0}, {"/sys", 0x62656572}};
  for (const auto &k : kKernelDirs) {
    struct statfs fs;
    if (statfs((root + k.dir).c_str(), &fs) == 0 &&
        static_cast<long>(fs.f_type) == k.magic) {
      *which = root + k.dir;
      return true;
    }
  }
  return false;
}

}  // namespace emulator
}  // namespace internal
}  // namespace rgb_matrix
