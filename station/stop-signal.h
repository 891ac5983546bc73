// How stop signals reach the station programs: a handler of the program's
// own for SIGINT, SIGTERM and SIGHUP, and the main thread as the one that
// takes them.
#ifndef STATION_STOP_SIGNAL_H
#define STATION_STOP_SIGNAL_H

#include <signal.h>

#include <atomic>

namespace station {

// Installs `handler` for SIGINT, SIGTERM and SIGHUP (a closed terminal stops
// a program like SIGTERM), without SA_RESTART: an open() or read() blocked
// when a stop arrives fails with EINTR, so the program's loop sees the stop
// instead of waiting on.
void CatchStopSignals(void (*handler)(int));

// Sleeps `seconds` in one wait, which a stop signal ends early; returns at
// once when `running` is already false. A stop that lands just before the
// wait still ends it: the stop signals stay blocked from the test of
// `running` until the wait itself lets them in.
void SleepWhileRunning(int seconds, const std::atomic<bool> &running);

// Ignores SIGPIPE: output to a closed stdout fails and is lost, and never
// kills a program with its picture lit. The first thing a program does,
// before its first line.
void IgnoreClosedOutput();

// While alive, the stop signals are blocked in the calling thread, so the
// threads started meanwhile (the matrix's refresh thread) inherit the block
// and a stop always lands on the main thread, where it cuts the current
// sleep or blocked call short.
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
