/*
 * Installs the stop handler and shields new threads from stop signals, both from one signal list,
 * so that the two cannot drift apart.
 */
#include "stop-signal.h"

#include <pthread.h>
#include <string.h>

namespace station {

namespace {
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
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

void IgnoreClosedOutput() { signal(SIGPIPE, SIG_IGN); }

StopSignalsToMainThread::StopSignalsToMainThread() {
  sigset_t stop;
  sigemptyset(&stop);
  for (int signal_number : kStopSignals) sigaddset(&stop, signal_number);
  pthread_sigmask(SIG_BLOCK, &stop, &previous_);
}

StopSignalsToMainThread::~StopSignalsToMainThread() {
  // Restores the earlier mask instead of unblocking, so signals the caller had blocked stay
  // blocked; a stop that arrived meanwhile is delivered now.
  pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

}  // namespace station
