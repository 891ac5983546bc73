#include "pi5-platform.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include "rp1-registers.h"
#include "system-files.h"

namespace rgb_matrix {
namespace internal {

uint32_t *MapRp1GpioWindow() {
  // Only the header's block: gpiomem1 to gpiomem4 are other RP1 blocks.
  const std::string path = SystemPath("/dev/gpiomem0");
  const int fd = open(path.c_str(), O_RDWR | O_SYNC | O_CLOEXEC);
  if (fd < 0) {
    const int open_errno = errno;
    fprintf(stderr,
            "Raspberry Pi 5 (BCM2712 with RP1): can't open %s: %s\n"
            "The header's GPIO block needs no root: run as a user in the "
            "group 'gpio' (sudo adduser $USER gpio, then log in again).\n",
            path.c_str(), strerror(open_errno));
    return NULL;
  }
  void *window = mmap(NULL, kRp1GpioWindowBytes, PROT_READ | PROT_WRITE,
                      MAP_SHARED, fd, kRp1GpioWindowOffset);
  close(fd);
  if (window == MAP_FAILED) {
    fprintf(stderr, "Raspberry Pi 5: mapping %s: %s\n", path.c_str(),
            strerror(errno));
    return NULL;
  }
  return static_cast<uint32_t *>(window);
}

uint64_t GenericTimerNanos() {
#if defined(__aarch64__)
  uint64_t ticks, frequency;
  asm volatile("isb; mrs %0, cntvct_el0" : "=r"(ticks));
  asm volatile("mrs %0, cntfrq_el0" : "=r"(frequency));
  // Split so that ticks * 1e9 can't overflow: whole seconds, then the rest.
  return ticks / frequency * 1000000000ull +
         ticks % frequency * 1000000000ull / frequency;
#else
  // Built for another machine: never the clock of a running Pi 5.
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
#endif
}

}  // namespace internal
}  // namespace rgb_matrix
