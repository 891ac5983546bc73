#include "realtime-tuning.h"

#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "file-readers.h"
#include "pi-board.h"
#include "system-files.h"

namespace rgb_matrix {
namespace internal {

namespace {
// Opens without creating: a file that is not there is silently skipped.
void WriteTo(const char *filename, const char *str) {
  const int fd = open(SystemPath(filename).c_str(), O_WRONLY);
  if (fd < 0) return;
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
