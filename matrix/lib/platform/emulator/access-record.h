// A record of register accesses, for tests and benchmarks of the
// register-level code. While one is started, every observed access is
// appended to it: the emulated board's, and those to plain memory standing
// in for the register blocks (register-mapping.h), which then reach the
// emulator's hooks with no board behind them.
#ifndef RGBMATRIX_EMULATOR_ACCESS_RECORD_H
#define RGBMATRIX_EMULATOR_ACCESS_RECORD_H

#include "emulator/emulator-layer.h"

#include <stdint.h>

#include <mutex>
#include <vector>

#include "register-access.h"

namespace rgb_matrix {
namespace internal {
namespace emulator {

struct RecordedAccess {
  volatile uint32_t *reg;
  uint32_t value;  // 0 for a load.
  bool store;      // false: a load.
};

class AccessRecord {
 public:
  // Counting only keeps per-register store counts, not the accesses: for
  // the millions of stores of a refresh.
  explicit AccessRecord(bool counting_only = false)
      : counting_only_(counting_only) {}
  virtual ~AccessRecord() {}

  // Called with each access, on the accessing thread, before a load reads.
  // A test may act on accesses instead (play the input pins or the timer).
  virtual void Add(volatile uint32_t *reg, uint32_t value, bool store);

  std::vector<RecordedAccess> accesses();
  void Clear();
  // Stores to `reg` so far (also when counting only).
  long StoresTo(volatile uint32_t *reg);
  long StoreCount();

 private:
  struct Count {
    volatile uint32_t *reg;
    long stores;
  };
  const bool counting_only_;
  std::mutex mutex_;
  std::vector<RecordedAccess> accesses_;
  std::vector<Count> counts_;
};

// Set-up time only, not while other threads access registers. Starting a
// record installs the observer (as mapping the emulated board's blocks
// does) until it is stopped; one record at a time.
void StartRecording(AccessRecord *record);
void StopRecording();

// The emulator's observer of the register accesses (register-access.h): a
// started record's, then the running board's.
RegisterObserver &Observer();

// Called by the observer with every access.
void RecordAccess(volatile uint32_t *reg, uint32_t value, bool store);
// `times` stores of `value` in a row.
void RecordRepeatedStore(volatile uint32_t *reg, uint32_t value, int times);

}  // namespace emulator
}  // namespace internal
}  // namespace rgb_matrix

#endif  // RGBMATRIX_EMULATOR_ACCESS_RECORD_H
