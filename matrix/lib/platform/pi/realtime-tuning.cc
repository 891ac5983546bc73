#include "realtime-tuning.h"

#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/vfs.h>
#include <unistd.h>

#include "file-readers.h"
#include "pi-board.h"
#include "system-files.h"

namespace rgb_matrix {
namespace internal {

namespace {
bool OnKernelFileSystem(const struct statfs &fs) {
  const long type = static_cast<long>(fs.f_type);
  return type == 0x9fa0 /* procfs */ || type == 0x62656572 /* sysfs */;
}

// Opens without creating: a file that is not there is silently skipped.
// Under a stand-in root (emulated board, tests) a path that leads into the
// kernel's own files through a link anywhere on the way is the host's
// setting, and is not written; checked by path (for the message) and on the
// opened file (the link may change in between).
void WriteTo(const char *filename, const char *str) {
  const std::string path = SystemPath(filename);
  const bool stand_in = !SystemRoot().empty();
  struct statfs fs;
  if (stand_in && statfs(path.c_str(), &fs) == 0 && OnKernelFileSystem(fs)) {
    fprintf(stderr,
            "Start-up tuning: %s leads to the kernel's own settings, not "
            "those of the board's root; not written\n",
            path.c_str());
    return;
  }
  const int fd = open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return;
  if (stand_in && (fstatfs(fd, &fs) != 0 || OnKernelFileSystem(fs))) {
    close(fd);
    return;
  }
  const ssize_t written = write(fd, str, strlen(str));
  (void)written;  // A setting that can't be written is skipped like a file.
  close(fd);
}

void DisableRealtimeThrottling() {
  if (GetNumCores() == 1) return;  // Pi 1: one core, keep the safety net.
  WriteTo("/proc/sys/kernel/sched_rt_runtime_us", "999000");
}

bool HasIsolCPUs() {
  char buffer[256];
  ReadTextFileToBuffer(buffer, sizeof(buffer),
                       SystemPath("/sys/devices/system/cpu/isolated").c_str());
  return strchr(buffer, '3') != NULL;
}
}  // namespace

void TuneSystemForRealtime() {
  DisableRealtimeThrottling();
  // The refresh thread runs on core 3; keep that core at full speed.
  WriteTo("/sys/devices/system/cpu/cpu3/cpufreq/scaling_governor",
          "performance");
  if (GetNumCores() > 1 && !HasIsolCPUs()) {
    fprintf(stderr,
            "Suggestion: to slightly improve display update, add\n\tisolcpus=3\n"
            "at the end of /boot/cmdline.txt and reboot (see README.md)\n");
  }
}

}  // namespace internal
}  // namespace rgb_matrix
