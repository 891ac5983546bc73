#include "stop-signal.h"

#include <pthread.h>

namespace station {

void CatchStopSignals(void (*handler)(int)) {
  signal(SIGINT, handler);
  signal(SIGTERM, handler);
}

StopSignalsToMainThread::StopSignalsToMainThread() {
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop, &previous_);
}

StopSignalsToMainThread::~StopSignalsToMainThread() {
  pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

}  // namespace station
