// Output that a stalled reader can't hold up: a terminal on hold (Ctrl-S, a
// stalled ssh session), a pipe that nobody reads. What doesn't fit now is
// dropped, so that the writer (the refresh thread) goes on.
#ifndef RGBMATRIX_NONBLOCKING_OUTPUT_H
#define RGBMATRIX_NONBLOCKING_OUTPUT_H

#include <stddef.h>
#include <sys/types.h>

namespace rgb_matrix {
namespace internal {

class NonBlockingOutput {
 public:
  // Writes to what `fd` writes to through a descriptor of its own: pipes,
  // FIFOs and terminals are opened again non-blocking (a file description
  // of its own, so that fd's own flags stay); regular files never block;
  // anything else (a socket) is written only when poll() finds room.
  explicit NonBlockingOutput(int fd);
  ~NonBlockingOutput();
  NonBlockingOutput(const NonBlockingOutput &) = delete;
  NonBlockingOutput &operator=(const NonBlockingOutput &) = delete;

  // What fits now of text, and no more: the bytes written (0 when there is
  // no room), or -1 with errno on a failure.
  ssize_t Write(const char *text, size_t size);

 private:
  int fd_ = -1;
  bool poll_first_ = false;
};

}  // namespace internal
}  // namespace rgb_matrix

#endif  // RGBMATRIX_NONBLOCKING_OUTPUT_H
