/*
 * Runs an object's Run() on a POSIX thread of its own and gives mutex holders a wait with an
 * optional time limit. Start() creates the thread first and tunes priority and CPU affinity
 * afterwards, so Run() may already be going before either applies. started_ links Start() to
 * WaitStopped(): it is set only once a thread exists and cleared after the join, so a second wait,
 * or one without a thread, returns at once.
 */
#include "thread.h"

#include <errno.h>
#include <limits.h>
#include <sched.h>
#include <stdio.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include "fatal-assert.h"
#include "system-files.h"

namespace rgb_matrix {

Thread::Thread() : started_(false) {}

Thread::~Thread() { WaitStopped(); }

void Thread::WaitStopped() {
  if (!started_) return;
  const int result = pthread_join(thread_, NULL);
  // The pthread calls return their error instead of setting errno, which perror() reads.
  if (result != 0) {
    errno = result;
    perror("Issue joining thread");
  }
  started_ = false;
}

void *Thread::PthreadCallRun(void *tobject) {
  static_cast<Thread *>(tobject)->Run();
  return NULL;
}

void Thread::Start(int priority, uint32_t affinity_mask) {
  RGBM_ASSERT(!started_);
  const int created = pthread_create(&thread_, NULL, &PthreadCallRun, this);
  if (created != 0) {
    // Nothing to tune or join: the thread does not exist.
    fprintf(stderr, "Can't create thread: %s\n", strerror(created));
    return;
  }

  if (priority > 0) {
    struct sched_param p;
    p.sched_priority = priority;
    const int err = pthread_setschedparam(thread_, SCHED_FIFO, &p);
    if (err != 0) {
      char exe_path[PATH_MAX];
      // readlink() adds no terminating NUL, so one byte is kept back for it.
      const ssize_t len =
          readlink(internal::SystemPath("/proc/self/exe").c_str(), exe_path,
                   sizeof(exe_path) - 1);
      if (len > 0) {
        exe_path[len] = '\0';
      } else {
        strcpy(exe_path, "<this binary>");
      }
      fprintf(stderr,
              "Can't set realtime thread priority=%d: %s.\n\t"
              "You are probably not running as root ?\n\t"
              "This will seriously mess with color stability and flicker\n\t"
              "of the matrix. Please run as `root` (e.g. by invoking this\n\t"
              "program with `sudo`), or setting the capability on this\n\t"
              "binary by calling\n\tsudo setcap 'cap_sys_nice=eip' %s\n",
              priority, strerror(err), exe_path);
    }
  }

  if (affinity_mask != 0) {
    cpu_set_t cpu_mask;
    CPU_ZERO(&cpu_mask);
    for (int i = 0; i < 32; ++i) {
      if ((affinity_mask & (1u << i)) != 0) CPU_SET(i, &cpu_mask);
    }
    pthread_setaffinity_np(thread_, sizeof(cpu_mask), &cpu_mask);
  }

  started_ = true;
}

bool Mutex::WaitOn(pthread_cond_t *cond, long timeout_ms) {
  if (timeout_ms < 0) {
    pthread_cond_wait(cond, &mutex_);
    return true;
  }
  struct timespec deadline;
  clock_gettime(CLOCK_REALTIME, &deadline);
  // The wait takes an absolute time, so the sum must carry into seconds: 1500 ms from a tv_nsec of
  // 700000000 gives nanos 1200000000, hence 2 more seconds and a tv_nsec of 200000000.
  const long nanos = deadline.tv_nsec + (timeout_ms % 1000) * 1000000L;
  deadline.tv_sec += timeout_ms / 1000 + nanos / 1000000000L;
  deadline.tv_nsec = nanos % 1000000000L;
  return pthread_cond_timedwait(cond, &mutex_, &deadline) == 0;
}

}  // namespace rgb_matrix
