#include "emulator/emulated-platform.h"

#include "emulator/emulator.h"
#include "timers.h"

namespace rgb_matrix {
namespace internal {
namespace emulator {

namespace {
class EmulatedBoard : public Platform {
 public:
  uint32_t *MapBlock(off_t block_offset) override {
    return emulator::MapBlock(block_offset);
  }

  void Sleep(long nanos) override { AdvanceNanos(nanos); }

  // The emulated board's sleeps end exactly on time: nothing to allow for,
  // so waits sleep (in virtual time) instead of polling emulated registers.
  int SleepJitterMicroseconds() override { return 0; }

  void BusyWaitUntil(uint32_t start_us, uint32_t duration_us) override {
    const uint32_t elapsed = GetMicrosecondCounter() - start_us;
    if (elapsed < duration_us) AdvanceNanos(int64_t{duration_us - elapsed} * 1000);
  }

  // The emulated board paces itself and shares the machine with other
  // programs.
  bool RefreshThreadMayUseRealtime() override { return false; }

  std::string DefaultSystemRoot() override {
    return emulator::DefaultSystemRoot();
  }

  void DescribePanel(const HardwareMapping &mapping, int rows, int columns,
                     int parallel, int row_address_type) override {
    emulator::DescribePanel(mapping, rows, columns, parallel,
                            row_address_type);
  }

  void EndOfRefresh() override { EndRefresh(); }
};
}  // namespace

Platform &EmulatedPlatform() {
  static Platform *const platform = new EmulatedBoard;  // Outlives exit.
  return *platform;
}

}  // namespace emulator
}  // namespace internal
}  // namespace rgb_matrix
