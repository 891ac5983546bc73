// Chooses the platform: the emulated board when selected, else the Pi.
#include "platform.h"

#include <atomic>

#include "emulator/emulator.h"
#include "pi-platform.h"

namespace rgb_matrix {
namespace internal {

namespace {
std::atomic<Platform *> chosen{nullptr};

Platform &Candidate() {
  return emulator::Selected() ? emulator::EmulatedPlatform()
                              : RaspberryPiPlatform();
}
}  // namespace

Platform &ThePlatform() {
  Platform *const platform = chosen.load(std::memory_order_acquire);
  return platform ? *platform : Candidate();
}

void ChoosePlatform() {
  Platform *none = nullptr;
  chosen.compare_exchange_strong(none, &Candidate(),
                                 std::memory_order_acq_rel);
}

}  // namespace internal
}  // namespace rgb_matrix
