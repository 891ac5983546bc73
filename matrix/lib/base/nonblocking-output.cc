/*
 * Writes text to a descriptor without waiting for a slow reader: the constructor obtains a
 * descriptor of its own, which Write tries once per call and the destructor closes.
 */
#include "nonblocking-output.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rgb_matrix {
namespace internal {

NonBlockingOutput::NonBlockingOutput(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0) return;
  if (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode)) {
    char path[64];
    // Reopening gives a separate file description, so O_NONBLOCK doesn't leak into the caller's.
    snprintf(path, sizeof(path), "/proc/self/fd/%d", fd);
    fd_ = open(path, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd_ >= 0) return;
  }
  // A regular file, or where no description of its own can be had.
  fd_ = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  // A duplicate shares status flags with the original, so Write polls instead of setting
  // O_NONBLOCK.
  poll_first_ = !S_ISREG(st.st_mode);
}

NonBlockingOutput::~NonBlockingOutput() {
  if (fd_ >= 0) close(fd_);
}

ssize_t NonBlockingOutput::Write(const char *text, size_t size) {
  if (fd_ < 0) {
    errno = EBADF;
    return -1;
  }
  if (poll_first_) {
    struct pollfd p = {fd_, POLLOUT, 0};
    if (poll(&p, 1, 0) != 1 || !(p.revents & POLLOUT)) return 0;
  }
  const ssize_t n = write(fd_, text, size);
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
    return 0;
  // May be less than size; the caller keeps the rest.
  return n;
}

}  // namespace internal
}  // namespace rgb_matrix
