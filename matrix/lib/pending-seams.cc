// Stand-ins for pieces of the library that are still being written, so that
// the library links in the meantime. Whoever lands the real piece deletes its
// stand-in here.
#include <stdio.h>

#include <string>

#include "framebuffer-internal.h"
#include "gpio.h"
#include "led-matrix-impl.h"
#include "led-matrix.h"
#include "multiplex-mappers-internal.h"
#include "pixel-mapper.h"
#include "thread.h"

namespace rgb_matrix {

// -- hw: gpio.cc (no register access yet: Init refuses).
GPIO::GPIO()
    : output_bits_(0),
      input_bits_(0),
      reserved_bits_(0),
      slowdown_(1),
      gpio_set_bits_low_(NULL),
      gpio_clr_bits_low_(NULL),
      gpio_read_bits_low_(NULL) {}
bool GPIO::Init(int) { return false; }
gpio_bits_t GPIO::InitOutputs(gpio_bits_t, bool) { return 0; }
gpio_bits_t GPIO::RequestInputs(gpio_bits_t) { return 0; }

// -- hw: framebuffer-output.cc
namespace internal {
void Framebuffer::InitGPIO(GPIO *, int, int, bool, int, int, int) {}
void Framebuffer::InitializePanels(GPIO *, const char *, int) {}
void Framebuffer::DumpToMatrix(GPIO *, int) {}
}  // namespace internal

// -- hw: thread.cc
Thread::Thread() : started_(false), thread_() {}
Thread::~Thread() {}
void Thread::WaitStopped() {}
void Thread::Start(int, uint32_t) {}
void *Thread::PthreadCallRun(void *) { return NULL; }
bool Mutex::WaitOn(pthread_cond_t *, long) { return true; }

// -- hw: update-thread.cc
RGBMatrix::Impl::UpdateThread::UpdateThread(GPIO *io, FrameCanvas *initial,
                                            int, bool show_refresh, int)
    : io_(io),
      show_refresh_(show_refresh),
      target_frame_usec_(0),
      start_bit_(),
      running_(false),
      input_change_(),
      gpio_inputs_(0),
      frame_done_(),
      current_frame_(initial),
      next_frame_(NULL),
      requested_frame_multiple_(1) {}
RGBMatrix::Impl::UpdateThread::~UpdateThread() {}
void RGBMatrix::Impl::UpdateThread::Stop() {}
void RGBMatrix::Impl::UpdateThread::Run() {}
FrameCanvas *RGBMatrix::Impl::UpdateThread::SwapOnVSync(FrameCanvas *other,
                                                        unsigned) {
  FrameCanvas *previous = current_frame_;
  if (other) current_frame_ = other;
  return previous;
}
gpio_bits_t RGBMatrix::Impl::UpdateThread::AwaitInputChange(int) { return 0; }
bool RGBMatrix::Impl::UpdateThread::running() { return false; }

}  // namespace rgb_matrix
