// The refresh thread: outputs the frame on display again and again.
#include <stdio.h>
#include <unistd.h>

#include <algorithm>

#include "framebuffer-internal.h"
#include "gpio.h"
#include "nonblocking-output.h"
#include "panel-picture.h"
#include "platform.h"
#include "timers.h"
#include "led-matrix-impl.h"

namespace rgb_matrix {

namespace {
// Refreshes of the first two seconds never count as the slowest.
constexpr uint32_t kHoldffTimeUs = 2000000;
}  // namespace

// Only prepares the state; the thread begins with Start(). A limit of 60 Hz becomes a frame time
// of 16666 us, while a limit below 1 gives 0, which Run() takes as no limit.
RGBMatrix::Impl::UpdateThread::UpdateThread(GPIO *io,
                                            FrameCanvas *initial_frame,
                                            int pwm_dither_bits,
                                            bool show_refresh,
                                            int limit_refresh_hz)
    : io_(io),
      show_refresh_(show_refresh),
      target_frame_usec_(limit_refresh_hz < 1 ? 0 : 1000000 / limit_refresh_hz),
      running_(true),
      gpio_inputs_(0),
      current_frame_(initial_frame),
      next_frame_(NULL),
      requested_frame_multiple_(1),
      swap_points_(0) {
  pthread_cond_init(&input_change_, NULL);
  pthread_cond_init(&frame_done_, NULL);
  // The lowest plane of each of four consecutive refreshes.
  static const uint32_t kStartBits[3][4] = {
      {0, 0, 0, 0}, {0, 1, 0, 1}, {0, 1, 2, 2}};
  const int dither = (pwm_dither_bits >= 0 && pwm_dither_bits <= 2)
                         ? pwm_dither_bits : 0;
  // With dither 2, refreshes start at planes 0, 1, 2, 2 and then at 0 again.
  for (int i = 0; i < 4; ++i) start_bit_[i] = kStartBits[dither][i];
}

RGBMatrix::Impl::UpdateThread::~UpdateThread() {
  // The conditions must outlive the thread that signals them.
  Stop();
  // Run() uses this object's mutexes and frame pointers, so it must have returned before any
  // member goes away; the join in ~Thread() would come too late for that.
  WaitStopped();
  pthread_cond_destroy(&frame_done_);
  pthread_cond_destroy(&input_change_);
}

void RGBMatrix::Impl::UpdateThread::Start(int priority,
                                          uint32_t affinity_mask) {
  // Without realtime permission both arguments become 0, which makes Thread::Start() leave
  // scheduling and affinity at their defaults.
  if (internal::ThePlatform().RefreshThreadMayUseRealtime()) {
    Thread::Start(priority, affinity_mask);
  } else {
    Thread::Start(0, 0);
  }
}

// Only clears the flag: Run() tests it between refreshes, so the one in progress is still
// completed.
void RGBMatrix::Impl::UpdateThread::Stop() {
  MutexLock l(&running_mutex_);
  running_ = false;
}

bool RGBMatrix::Impl::UpdateThread::running() {
  MutexLock l(&running_mutex_);
  return running_;
}

void RGBMatrix::Impl::UpdateThread::Run() {
  const uint32_t initial_holdoff_start = GetMicrosecondCounter();
  bool detect_lowest = false;
  unsigned frame_count = 0;
  unsigned low_bit_sequence = 0;
  uint32_t largest_time = 0;
  gpio_bits_t last_gpio_bits = 0;
  // The refresh rate goes to standard output, never holding the refresh.
  internal::NonBlockingOutput status(show_refresh_ ? STDOUT_FILENO : -1);

  while (running()) {
    const uint32_t start_time_us = GetMicrosecondCounter();
    // Read without frame_sync_, because after construction only this thread changes
    // current_frame_. The lock is thus not held during the long output, and callers can queue a
    // frame meanwhile.
    current_frame_->framebuffer()->DumpToMatrix(
        io_, start_bit_[low_bit_sequence % 4]);

    {
      MutexLock l(&frame_sync_);
      const unsigned multiple =
          requested_frame_multiple_ ? requested_frame_multiple_ : 1;
      // The count restarts at 1, not 0, because the refresh just done counts too: with a multiple
      // of 3 it runs 1, 2, 3 and swaps again on the third refresh.
      if (frame_count % multiple == 0) {  // A swap point.
        if (next_frame_ != NULL) {
          current_frame_ = next_frame_;
          next_frame_ = NULL;
        }
        // Counted even when no frame was queued, since SwapOnVSync() waits for this number to
        // change.
        ++swap_points_;
        pthread_cond_signal(&frame_done_);
        frame_count = 1;
      } else {
        ++frame_count;
      }
    }

    // The only read of the input pins in a refresh; the refresh ends here.
    const gpio_bits_t inputs = io_->Read();
    internal::ThePlatform().EndOfRefresh();
    if (inputs != last_gpio_bits) {
      MutexLock l(&input_sync_);
      gpio_inputs_ = inputs;
      pthread_cond_signal(&input_change_);
    }

    // The wait is measured from the start of the refresh, so output and input reading count
    // towards the frame time rather than adding to it.
    if (target_frame_usec_ != 0) {
      internal::ThePlatform().BusyWaitUntil(start_time_us, target_frame_usec_);
    }

    const uint32_t end_time_us = GetMicrosecondCounter();
    if (show_refresh_) {
      // Unsigned subtraction keeps the duration right when the microsecond counter wraps between
      // the two readings.
      const uint32_t usec = end_time_us - start_time_us;
      char line[96];
      int length = snprintf(line, sizeof(line), "\b\b\b\b\b\b\b\b%6.1fHz",
                            1e6 / usec);
      if (detect_lowest && usec > largest_time) {
        largest_time = usec;
        const float lowest_hz = 1e6 / usec;
        length += snprintf(line + length, sizeof(line) - length,
                           " (lowest: %.1fHz)"
                           "\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b",
                           lowest_hz);
      } else {
        detect_lowest = end_time_us - initial_holdoff_start > kHoldffTimeUs;
      }
      // A line that standard output can't take now is dropped.
      status.Write(line, std::min<size_t>(length, sizeof(line) - 1));
    }

    ++low_bit_sequence;
    last_gpio_bits = inputs;
  }
}

// Queues a frame and blocks until the refresh thread passes a swap point, then returns the frame
// shown before, which the caller may draw on again once another has replaced it. With NULL nothing
// is replaced: the call just waits, and the returned frame stays on display.
FrameCanvas *RGBMatrix::Impl::UpdateThread::SwapOnVSync(
    FrameCanvas *other, unsigned frame_fraction) {
  MutexLock l(&frame_sync_);
  FrameCanvas *const previous = current_frame_;
  next_frame_ = other;
  requested_frame_multiple_ = frame_fraction;
  // Comparing the counter in a loop keeps a spurious wakeup from ending the wait early.
  const unsigned swap_points_seen = swap_points_;
  while (swap_points_ == swap_points_seen) frame_sync_.WaitOn(&frame_done_);
  return previous;
}

void RGBMatrix::Impl::UpdateThread::CopyShown(std::vector<gpio_bits_t> *words,
                                              int *pwm_bits) {
  // Holding the lock keeps the refresh thread from swapping frames during the copy; it may have to
  // wait at its swap step until the copy is done.
  MutexLock l(&frame_sync_);
  internal::CopyFramePlanes(*current_frame_->framebuffer(), words, pwm_bits);
}

gpio_bits_t RGBMatrix::Impl::UpdateThread::AwaitInputChange(int timeout_ms) {
  MutexLock l(&input_sync_);
  // The result is ignored: after a timeout the caller gets the inputs last stored. A negative
  // timeout waits without limit.
  input_sync_.WaitOn(&input_change_, timeout_ms);
  return gpio_inputs_;
}

}  // namespace rgb_matrix
