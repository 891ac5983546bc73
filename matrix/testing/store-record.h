// A record of the register accesses while it lives, for tests and
// benchmarks of the register-level code: on the emulated board (TestBoard)
// or on plain memory standing in for the register blocks.
//   testing_support::StoreRecord record;            // every access, in order
//   testing_support::StoreRecord counts(testing_support::StoreRecord::kCountOnly);
#ifndef RGBMATRIX_TESTING_STORE_RECORD_H
#define RGBMATRIX_TESTING_STORE_RECORD_H

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "emulator/access-record.h"

namespace testing_support {
using namespace rgb_matrix;  // The library's names, as in its tests.

using Access = internal::emulator::RecordedAccess;

class StoreRecord {
 public:
  enum Kind { kEveryAccess, kCountOnly };
  explicit StoreRecord(Kind kind = kEveryAccess)
      : record_(kind == kCountOnly) {
    internal::emulator::StartRecording(&record_);
  }
  ~StoreRecord() { internal::emulator::StopRecording(); }
  StoreRecord(const StoreRecord &) = delete;
  StoreRecord &operator=(const StoreRecord &) = delete;

  // Every access so far (none when counting only).
  std::vector<Access> accesses() { return record_.accesses(); }
  void Clear() { record_.Clear(); }
  // Puts an event of the test's own (tag, value) into the same timeline.
  void Mark(volatile uint32_t *tag, uint32_t value) {
    record_.Add(tag, value, true);
  }

  // Values stored into one register, in order.
  std::vector<uint32_t> StoresTo(volatile uint32_t *reg) {
    std::vector<uint32_t> result;
    for (const Access &a : accesses()) {
      if (a.store && a.reg == reg) result.push_back(a.value);
    }
    return result;
  }
  // Stores into one register, and into all; also when counting only.
  size_t StoreCountTo(volatile uint32_t *reg) {
    return static_cast<size_t>(record_.StoresTo(reg));
  }
  size_t StoreCount() { return static_cast<size_t>(record_.StoreCount()); }
  int LoadsOf(volatile uint32_t *reg) {
    int n = 0;
    for (const Access &a : accesses()) n += (!a.store && a.reg == reg);
    return n;
  }

 private:
  internal::emulator::AccessRecord record_;
};

}  // namespace testing_support

#endif  // RGBMATRIX_TESTING_STORE_RECORD_H
