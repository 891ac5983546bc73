// How stop signals reach the station programs: a handler of the program's
// own for SIGINT and SIGTERM, and the main thread as the one that takes
// them.
#ifndef STATION_STOP_SIGNAL_H
#define STATION_STOP_SIGNAL_H

#include <signal.h>

namespace station {

// Installs `handler` for SIGINT and SIGTERM.
void CatchStopSignals(void (*handler)(int));

// While alive, the stop signals are blocked in the calling thread, so the
// threads the matrix starts inherit the block and a stop signal always lands
// on the main thread, where it cuts the current sleep short.
class StopSignalsToMainThread {
 public:
  StopSignalsToMainThread();
  ~StopSignalsToMainThread();
  StopSignalsToMainThread(const StopSignalsToMainThread &) = delete;
  StopSignalsToMainThread &operator=(const StopSignalsToMainThread &) = delete;

 private:
  sigset_t previous_;
};

}  // namespace station

#endif  // STATION_STOP_SIGNAL_H
