/*
 * Opens output files without following a link in the last part of the path. OpenOutputFile opens
 * first and then judges the descriptor, so the file checked is the file written. CreateFileBeside
 * makes a new file under a random name, which a caller can fill and rename over the old one.
 */
#include "emulator/output-file.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rgb_matrix {
namespace internal {
namespace emulator {

int OpenOutputFile(const std::string &path, bool terminal,
                   std::string *why) {
  // Non-blocking, so that a FIFO planted here can't hold the open.
  const int fd =
      open(path.c_str(),
           O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
           0644);
  if (fd < 0) {
    *why = errno == ELOOP ? "is a symbolic link, refused" : strerror(errno);
    return -1;
  }
  struct stat st;
  if (fstat(fd, &st) != 0) {
    *why = strerror(errno);
  } else if (S_ISREG(st.st_mode)) {
    if (st.st_uid != geteuid()) {
      *why = "belongs to another user, refused";
    } else if (st.st_nlink != 1) {
      *why = "has other hard links, refused";
    } else {
      why->clear();
    }
  } else if (S_ISCHR(st.st_mode) && terminal) {
    why->clear();
  } else {
    *why = "is not a regular file, refused";
  }
  // An empty *why means accepted. A refusal skips fcntl and shares the cleanup below, keeping its
  // own message.
  const int flags = why->empty() ? fcntl(fd, F_GETFL) : -1;
  if (flags < 0 ||
      (!terminal && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)) {
    if (why->empty()) *why = strerror(errno);
    close(fd);
    return -1;
  }
  return fd;
}

// On -1, *temp may name a file that was there before, so a caller must not remove it.
int CreateFileBeside(const std::string &path, std::string *temp) {
  static const char kLetters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  for (int attempt = 0; attempt < 16; ++attempt) {
    unsigned char random[6];
    if (getrandom(random, sizeof(random), GRND_NONBLOCK) !=
        static_cast<ssize_t>(sizeof(random))) {
      return -1;
    }
    *temp = path + ".";
    // The - 1 leaves out the terminating NUL: 62 letters, so a byte of 255 picks index 7, 'h'.
    for (unsigned char r : random) *temp += kLetters[r % (sizeof(kLetters) - 1)];
    const int fd = open(temp->c_str(),
                        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        0600);
    // Only a name already taken is worth another try; other errors go straight to the caller.
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

}  // namespace emulator
}  // namespace internal
}  // namespace rgb_matrix
