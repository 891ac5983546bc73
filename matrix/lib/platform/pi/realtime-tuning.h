// The start-up tuning of the system for real-time output: writes under
// /proc/sys and /sys (beneath the system root) and the isolcpus suggestion.
#ifndef RGBMATRIX_REALTIME_TUNING_H
#define RGBMATRIX_REALTIME_TUNING_H

namespace rgb_matrix {
namespace internal {

// Lifts real-time throttling (not on a single core), keeps the refresh
// thread's core 3 at full speed, and suggests isolcpus=3 when it is not set.
// A setting that can't be written is skipped.
void TuneSystemForRealtime();

}  // namespace internal
}  // namespace rgb_matrix

#endif  // RGBMATRIX_REALTIME_TUNING_H
