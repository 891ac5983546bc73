#include "stop-signal.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "testing/temp-dir.h"

namespace {

volatile sig_atomic_t caught = 0;
void Catch(int signal_number) { caught = signal_number; }

// What a child did: exited with `code`, or was killed by `signal`, or is
// still running after the wait (then killed).
struct ChildEnd {
  bool ended = false;
  int code = -1;
  int signal = 0;
};

// Runs `body` in a child that has installed the stop-signal handlers, sends
// it `signal_number` after 200 ms, and waits up to 3 s for it to end.
template <typename Body>
ChildEnd RunChild(int signal_number, Body body) {
  const pid_t pid = fork();
  if (pid == 0) {
    caught = 0;
    station::IgnoreClosedOutput();
    station::CatchStopSignals(Catch);
    _exit(body());
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  if (signal_number) kill(pid, signal_number);
  ChildEnd end;
  int status = 0;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (std::chrono::steady_clock::now() < deadline) {
    if (waitpid(pid, &status, WNOHANG) == pid) {
      end.ended = true;
      if (WIFEXITED(status)) end.code = WEXITSTATUS(status);
      if (WIFSIGNALED(status)) end.signal = WTERMSIG(status);
      return end;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return end;
}

// A stop signal during an open() that blocks (a FIFO without a writer)
// makes it fail with EINTR instead of resuming it, so the program's loop
// sees the stop; SIGHUP counts as a stop like SIGINT and SIGTERM.
TEST(StopSignals, EndABlockedOpen) {
  testing_support::TempDir dir;
  const std::string fifo = dir.File("input_NPM.txt");
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
  for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal_number));
    const ChildEnd end = RunChild(signal_number, [&] {
      const int fd = open(fifo.c_str(), O_RDONLY);
      if (fd >= 0) return 3;
      if (errno != EINTR) return 4;
      return caught == signal_number ? 0 : 5;
    });
    EXPECT_TRUE(end.ended) << "the open went on after the signal";
    EXPECT_EQ(0, end.code);
    EXPECT_EQ(0, end.signal);
  }
}

std::atomic<bool> running(true);
void StopRunning(int) { running = false; }

// The cycle's sleep: a stop during it ends it; a stop that came while the
// program was busy before it (its handler already ran) ends it at once.
TEST(StopSignals, EndTheSleepBetweenCycles) {
  for (bool stop_before : {false, true}) {
    SCOPED_TRACE(stop_before ? "stop before the sleep" : "stop during it");
    const ChildEnd end = RunChild(stop_before ? 0 : SIGTERM, [&] {
      station::CatchStopSignals(StopRunning);
      if (stop_before) raise(SIGTERM);
      station::SleepWhileRunning(10, running);
      return running ? 3 : 0;
    });
    EXPECT_TRUE(end.ended) << "the sleep went on after the stop";
    EXPECT_EQ(0, end.code);
    EXPECT_EQ(0, end.signal);
  }
}

// Without a stop the sleep lasts the seconds asked for.
TEST(StopSignals, TheSleepBetweenCyclesLastsItsSeconds) {
  const std::atomic<bool> still_running(true);
  for (int seconds : {0, 1}) {
    const auto start = std::chrono::steady_clock::now();
    station::SleepWhileRunning(seconds, still_running);
    const long ms = static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - start)
            .count());
    EXPECT_GE(ms, seconds * 1000 - 50) << seconds << " s";
    EXPECT_LE(ms, seconds * 1000 + 1500) << seconds << " s";
  }
}

// A write to a pipe nobody reads (a closed stdout) fails with EPIPE; it
// does not kill the program.
TEST(StopSignals, ClosedPipeDoesNotKill) {
  const ChildEnd end = RunChild(0, [] {
    int fds[2];
    if (pipe(fds) != 0) return 3;
    close(fds[0]);
    const ssize_t n = write(fds[1], "x", 1);
    return (n < 0 && errno == EPIPE) ? 0 : 4;
  });
  EXPECT_TRUE(end.ended);
  EXPECT_EQ(0, end.code);
  EXPECT_EQ(0, end.signal) << "killed by " << strsignal(end.signal);
}

// Threads started while the guard lives (the refresh thread) block every
// stop signal, so that stops reach the main thread; the main thread's mask
// is back afterwards.
TEST(StopSignals, ThreadsStartedMeanwhileLeaveStopsToTheMainThread) {
  sigset_t in_thread;
  sigemptyset(&in_thread);
  {
    station::StopSignalsToMainThread guard;
    std::thread([&] { pthread_sigmask(SIG_BLOCK, nullptr, &in_thread); })
        .join();
  }
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    EXPECT_TRUE(sigismember(&in_thread, signal_number))
        << strsignal(signal_number);
  }
  sigset_t now;
  pthread_sigmask(SIG_BLOCK, nullptr, &now);
  EXPECT_FALSE(sigismember(&now, SIGTERM));
}

}  // namespace
