/*
 * Installs the stop handlers and uses per-thread signal masks to decide when and where a stop is
 * delivered. One list of signals feeds both handlers and masks, so the two cannot drift apart.
 * Masks are saved and put back, so a stop the caller had already blocked remains blocked.
 */
#include "stop-signal.h"

#include <poll.h>
#include <pthread.h>
#include <string.h>

namespace station {

namespace {
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

sigset_t StopSignalSet() {
  sigset_t stop;
  sigemptyset(&stop);
  for (int signal_number : kStopSignals) sigaddset(&stop, signal_number);
  return stop;
}
}  // namespace

void CatchStopSignals(void (*handler)(int)) {
  struct sigaction action;
  memset(&action, 0, sizeof(action));
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // No SA_RESTART.
  for (int signal_number : kStopSignals) {
    sigaction(signal_number, &action, nullptr);
  }
}

void SleepWhileRunning(int seconds, const std::atomic<bool> &running) {
  const sigset_t stop = StopSignalSet();
  sigset_t previous;
  pthread_sigmask(SIG_BLOCK, &stop, &previous);
  if (running) {
    const struct timespec wait = {seconds, 0};
    // Swaps in the previous mask and waits in one atomic step; unblocking first and sleeping
    // afterwards could lose a stop between the two.
    ppoll(nullptr, 0, &wait, &previous);  // Back at once on a stop.
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

void IgnoreClosedOutput() { signal(SIGPIPE, SIG_IGN); }

StopSignalsToMainThread::StopSignalsToMainThread() {
  const sigset_t stop = StopSignalSet();
  pthread_sigmask(SIG_BLOCK, &stop, &previous_);
}

StopSignalsToMainThread::~StopSignalsToMainThread() {
  pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

}  // namespace station
