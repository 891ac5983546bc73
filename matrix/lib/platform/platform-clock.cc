// The system's clock, the platform's default (platform.h).
#include <time.h>

#include "platform.h"

namespace rgb_matrix {
namespace internal {

uint64_t Platform::MonotonicNanos() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

}  // namespace internal
}  // namespace rgb_matrix
