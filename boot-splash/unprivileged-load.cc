/*
 * Splits picture loading in a root process between two processes joined by two pipes: a forked
 * child drops its privileges and waits for a target size, which the parent sends later to get raw
 * pixels back. Sending the size starts the decoding; closing that pipe unused ends the child.
 * Frame sizes are checked before memory is set aside for the pixels, and frames are kept only if
 * the child also exits with 0. Without root there is no child and the calling process decodes.
 */
#include "unprivileged-load.h"

#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "split-reveal.h"

namespace boot_splash {

namespace {
// What the child hands back: the frame count, then each frame as its width,
// height and 16-bit RGBA (alpha as GraphicsMagick exports it).
struct FrameHeader {
  // Sent as raw memory in host byte order, which works because both ends are the same program
  // after a fork.
  uint32_t width, height;
};
constexpr char kMap[] = "RGBA";

// A pipe may take fewer bytes than offered, so this goes on from where the last write stopped.
bool WriteAll(int fd, const void *data, size_t size) {
  const char *p = static_cast<const char *>(data);
  while (size > 0) {
    const ssize_t n = write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= n;
  }
  return true;
}

// Reads exactly size bytes; false at the end, a failure, or a stop.
bool ReadAll(int fd, void *data, size_t size, bool (*stop)()) {
  char *p = static_cast<char *>(data);
  while (size > 0) {
    const ssize_t n = read(fd, p, size);
    // An interrupted read is where a stop request is noticed; with no stop function, or a false
    // answer, the read is tried again.
    if (n < 0 && errno == EINTR && !(stop && stop())) continue;
    if (n <= 0) return false;
    p += n;
    size -= n;
  }
  return true;
}

// The child: gives up root, then waits for the size on `in` and hands the
// frames back on `out`.
[[noreturn]] void DecodeAsUser(const passwd &user, pid_t parent,
                               const char *filename, bool (*stop)(), int in,
                               int out) {
  // The order matters: once the user id is changed, the process may no longer change its groups.
  if (setgroups(0, nullptr) != 0 ||
      setresgid(user.pw_gid, user.pw_gid, user.pw_gid) != 0 ||
      setresuid(user.pw_uid, user.pw_uid, user.pw_uid) != 0 ||
      getuid() != user.pw_uid) {
    fprintf(stderr, "%s: can't give up root to decode it (%s)\n", filename,
            strerror(errno));
    _exit(1);
  }
  // Ends with the program, however that ends (set after the change of
  // user, which clears it); a parent gone already is seen here.
  if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) _exit(1);
  int32_t size[2];
  if (!ReadAll(in, size, sizeof(size), stop)) _exit(1);
  close(in);
  const int width = size[0], height = size[1];
  std::vector<Magick::Image> frames =
      LoadImageAndScaleImage(filename, width, height, stop);
  const uint32_t count = static_cast<uint32_t>(frames.size());
  bool ok = WriteAll(out, &count, sizeof(count));
  for (Magick::Image &frame : frames) {
    FrameHeader header = {static_cast<uint32_t>(frame.columns()),
                          static_cast<uint32_t>(frame.rows())};
    // Four samples a pixel, widened to size_t before multiplying: a 16 x 8 frame takes 512
    // samples, 1024 bytes.
    std::vector<uint16_t> pixels(size_t{header.width} * header.height * 4);
    frame.write(0, 0, header.width, header.height, kMap, Magick::ShortPixel,
                pixels.data());
    ok = ok && WriteAll(out, &header, sizeof(header)) &&
         WriteAll(out, pixels.data(), pixels.size() * sizeof(uint16_t));
  }
  _exit(ok ? 0 : 1);  // No exit handlers: they are the parent's.
}

// The frames the child handed back, checked to fit the panel.
std::vector<Magick::Image> ReadFrames(int fd, int width, int height,
                                      bool (*stop)()) {
  std::vector<Magick::Image> frames;
  uint32_t count = 0;
  // Zero frames is a valid answer and gives an empty result, as does a count above two.
  if (!ReadAll(fd, &count, sizeof(count), stop) || count > 2) return frames;
  for (uint32_t i = 0; i < count; ++i) {
    FrameHeader header;
    if (!ReadAll(fd, &header, sizeof(header), stop) || header.width < 1 ||
        header.height < 1 || header.width > static_cast<uint32_t>(width) ||
        header.height > static_cast<uint32_t>(height)) {
      // All or nothing: frames already read are dropped when a later one is bad.
      return {};
    }
    std::vector<uint16_t> pixels(size_t{header.width} * header.height * 4);
    if (!ReadAll(fd, pixels.data(), pixels.size() * sizeof(uint16_t), stop))
      return {};
    frames.emplace_back(header.width, header.height, kMap, Magick::ShortPixel,
                        pixels.data());
  }
  return frames;
}
}  // namespace

PictureLoader::PictureLoader(const char *filename, bool (*stop_requested)())
    : filename_(filename), stop_requested_(stop_requested) {
  if (geteuid() != 0) return;
  const passwd *found = getpwnam(kDecodingUser);
  if (found == nullptr) {
    no_user_ = true;  // Said when the picture is asked for.
    return;
  }
  // Copied because getpwnam returns static storage that a later lookup may overwrite.
  const passwd user = *found;
  int request[2], frames[2];
  if (pipe2(request, O_CLOEXEC) != 0) {
    perror("pipe");
    refused_ = true;
    return;
  }
  if (pipe2(frames, O_CLOEXEC) != 0) {
    perror("pipe");
    close(request[0]);
    close(request[1]);
    refused_ = true;
    return;
  }
  // Output still buffered here would be copied into the child and could be written twice.
  fflush(nullptr);
  const pid_t parent = getpid();
  child_ = fork();
  if (child_ < 0) {
    perror("fork");
    for (int fd : {request[0], request[1], frames[0], frames[1]}) close(fd);
    refused_ = true;
    return;
  }
  if (child_ == 0) {
    // If the child kept this write end open, its own read would never see the end of the pipe.
    close(request[1]);
    close(frames[0]);
    DecodeAsUser(user, parent, filename, stop_requested, request[0], frames[1]);
  }
  close(request[0]);
  // With the parent's copy closed, a child that dies early shows up as end of file in ReadFrames
  // instead of an endless wait.
  close(frames[1]);
  request_fd_ = request[1];
  frames_fd_ = frames[0];
}

// Closing comes before waiting: the child sits in a read that ends only when the request pipe
// closes. After Load child_ is 0, so nothing is left to do here.
PictureLoader::~PictureLoader() {
  if (child_ <= 0) return;
  if (request_fd_ >= 0) close(request_fd_);  // The child ends at the EOF.
  if (frames_fd_ >= 0) close(frames_fd_);
  int status;
  while (waitpid(child_, &status, 0) < 0 && errno == EINTR) {
  }
}

std::vector<Magick::Image> PictureLoader::Load(int target_width,
                                               int target_height) {
  if (no_user_) {
    fprintf(stderr, "%s: no user %s to decode it as; not decoded as root\n",
            filename_, kDecodingUser);
    return {};
  }
  if (refused_) return {};
  if (child_ < 0) {
    return LoadImageAndScaleImage(filename_, target_width, target_height,
                                  stop_requested_);
  }
  const int32_t size[2] = {target_width, target_height};
  const bool asked = WriteAll(request_fd_, size, sizeof(size));
  close(request_fd_);
  request_fd_ = -1;
  std::vector<Magick::Image> frames;
  // Building an image or its buffer can throw; catching it here lets the closing and waiting below
  // still happen.
  try {
    if (asked) {
      frames =
          ReadFrames(frames_fd_, target_width, target_height, stop_requested_);
    }
  } catch (const std::exception &e) {
    if (*e.what()) fprintf(stderr, "%s\n", e.what());
    frames.clear();
  }
  // Closed before the wait: if ReadFrames gave up early, a child blocked on a full pipe now fails
  // its write instead of hanging both processes.
  close(frames_fd_);
  frames_fd_ = -1;
  // Asked again because an empty result from ReadFrames doesn't tell a stop from a failure.
  const bool stopped = stop_requested_ && stop_requested_();
  if (stopped || !asked) {
    kill(child_, SIGKILL);
    frames.clear();
  }
  int status = 0;
  while (waitpid(child_, &status, 0) < 0 && errno == EINTR) {
  }
  child_ = 0;  // Waited for.
  if (stopped) {
    fprintf(stderr, "%s: loading stopped\n", filename_);
  } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    frames.clear();
  }
  return frames;
}

}  // namespace boot_splash
