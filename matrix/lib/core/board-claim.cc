#include "board-claim.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <string>

#include "system-files.h"

namespace rgb_matrix {
namespace internal {

namespace {
constexpr char kClaimPath[] = "/run/brizel-matrix.lock";

std::mutex claim_mutex;
bool claimed_in_process = false;

// Opened for the lock: written (the holder's process id) where this user
// may, else read only (a user without root on a board set up by root).
int OpenClaimFile(const std::string &path) {
  int fd = open(path.c_str(),
                O_RDWR | O_CREAT | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0644);
  if (fd < 0) fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
  return fd;
}
}  // namespace

bool BoardClaim::Take() {
  if (held_) return true;
  std::lock_guard<std::mutex> l(claim_mutex);
  if (claimed_in_process) {
    fprintf(stderr,
            "A matrix of this program drives the panel already: one matrix "
            "per board at a time (delete that one before making another).\n");
    return false;
  }
  // A stand-in root (emulated board, tests) gets its run folder.
  if (!SystemRoot().empty()) mkdir(SystemPath("/run").c_str(), 0755);
  const std::string path = SystemPath(kClaimPath);
  fd_ = OpenClaimFile(path);
  // Without the file (and no right to make it) the process's own flag is
  // all there is.
  if (fd_ >= 0 && flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    char holder[32] = "";
    const ssize_t n = pread(fd_, holder, sizeof(holder) - 1, 0);
    holder[n > 0 ? n : 0] = '\0';
    holder[strcspn(holder, "\n")] = '\0';
    fprintf(stderr,
            "Another program drives the panel already (process %s holds "
            "%s): one matrix per board at a time.\n",
            holder[0] ? holder : "?", path.c_str());
    close(fd_);
    fd_ = -1;
    return false;
  }
  if (fd_ >= 0 && ftruncate(fd_, 0) == 0) {
    const std::string pid = std::to_string(getpid()) + "\n";
    if (pwrite(fd_, pid.data(), pid.size(), 0) < 0) {
    }
  }
  claimed_in_process = true;
  held_ = true;
  return true;
}

void BoardClaim::Release() {
  if (!held_) return;
  std::lock_guard<std::mutex> l(claim_mutex);
  if (fd_ >= 0) close(fd_);  // The lock goes with it.
  fd_ = -1;
  claimed_in_process = false;
  held_ = false;
}

}  // namespace internal
}  // namespace rgb_matrix
