// A small threading layer: a joinable thread with real-time priority and
// CPU affinity, a mutex with timed condition waits, a scoped lock.
#ifndef RGBMATRIX_THREAD_H
#define RGBMATRIX_THREAD_H

#include <pthread.h>
#include <stdint.h>

namespace rgb_matrix {

class Thread {
 public:
  Thread();
  // Waits for the thread to finish.
  virtual ~Thread();

  // Waits until Run() has returned.
  void WaitStopped();

  // Starts the thread once; priority > 0 asks for FIFO real-time priority,
  // a non-zero mask restricts it to those CPUs.
  virtual void Start(int priority = 0, uint32_t affinity_mask = 0);

  // The thread's body.
  virtual void Run() = 0;

 private:
  static void *PthreadCallRun(void *tobject);
  bool started_;
  pthread_t thread_;
};

class Mutex {
 public:
  Mutex() { pthread_mutex_init(&mutex_, NULL); }
  ~Mutex() { pthread_mutex_destroy(&mutex_); }
  void Lock() { pthread_mutex_lock(&mutex_); }
  void Unlock() { pthread_mutex_unlock(&mutex_); }

  // The caller holds the mutex. A negative timeout waits without limit and
  // returns true; otherwise false means the time ran out.
  bool WaitOn(pthread_cond_t *cond, long timeout_ms = -1);

 private:
  pthread_mutex_t mutex_;
};

class MutexLock {
 public:
  explicit MutexLock(Mutex *m) : mutex_(m) { mutex_->Lock(); }
  ~MutexLock() { mutex_->Unlock(); }

 private:
  Mutex *const mutex_;
};

}  // namespace rgb_matrix

#endif  // RGBMATRIX_THREAD_H
