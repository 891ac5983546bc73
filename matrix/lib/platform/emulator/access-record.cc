/*
 * Passes register accesses to the started AccessRecord, which logs them and tallies stores per
 * register under its mutex. StartRecording publishes the record through an atomic pointer and
 * installs the emulator's observer; StopRecording clears the pointer and puts the earlier observer
 * back. With no record started, an access costs an atomic load and a branch.
 */
#include "emulator/access-record.h"

#include <atomic>

namespace rgb_matrix {
namespace internal {
namespace emulator {

namespace {
std::atomic<AccessRecord *> recording{nullptr};
RegisterObserver *observer_before_recording = nullptr;
}  // namespace

void AccessRecord::Add(volatile uint32_t *reg, uint32_t value, bool store) {
  std::lock_guard<std::mutex> l(mutex_);
  if (!counting_only_) accesses_.push_back({reg, value, store});
  // Loads are logged but not tallied: store, load, store on one register gives three accesses and
  // a count of 2.
  if (!store) return;
  for (Count &c : counts_) {
    if (c.reg == reg) {
      ++c.stores;
      return;
    }
  }
  counts_.push_back({reg, 1});
}

std::vector<RecordedAccess> AccessRecord::accesses() {
  std::lock_guard<std::mutex> l(mutex_);
  return accesses_;
}

void AccessRecord::Clear() {
  std::lock_guard<std::mutex> l(mutex_);
  accesses_.clear();
  counts_.clear();
}

long AccessRecord::StoresTo(volatile uint32_t *reg) {
  std::lock_guard<std::mutex> l(mutex_);
  for (const Count &c : counts_) {
    if (c.reg == reg) return c.stores;
  }
  return 0;
}

long AccessRecord::StoreCount() {
  std::lock_guard<std::mutex> l(mutex_);
  long total = 0;
  for (const Count &c : counts_) total += c.stores;
  return total;
}

void StartRecording(AccessRecord *record) {
  // When one record replaces another without a stop, the current observer is already the recording
  // one; saving it would lose the one to restore.
  if (!recording.load(std::memory_order_relaxed)) {
    observer_before_recording = g_register_observer;
  }
  recording.store(record, std::memory_order_release);
  g_register_observer = &Observer();
}

void StopRecording() {
  recording.store(nullptr, std::memory_order_release);
  g_register_observer = observer_before_recording;
}

void RecordAccess(volatile uint32_t *reg, uint32_t value, bool store) {
  AccessRecord *const record = recording.load(std::memory_order_acquire);
  if (__builtin_expect(record != nullptr, 0)) record->Add(reg, value, store);
}

void RecordRepeatedStore(volatile uint32_t *reg, uint32_t value, int times) {
  AccessRecord *const record = recording.load(std::memory_order_acquire);
  if (__builtin_expect(record != nullptr, 0)) {
    // One Add per store, so an overriding Add sees them singly.
    for (int i = 0; i < times; ++i) record->Add(reg, value, true);
  }
}

}  // namespace emulator
}  // namespace internal
}  // namespace rgb_matrix
