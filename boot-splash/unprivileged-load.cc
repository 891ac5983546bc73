#include "unprivileged-load.h"

#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "split-reveal.h"

namespace boot_splash {

namespace {
// What the child hands back: the frame count, then each frame as its width,
// height and 16-bit RGBA (alpha as GraphicsMagick exports it).
struct FrameHeader {
  uint32_t width, height;
};
constexpr char kMap[] = "RGBA";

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

[[noreturn]] void DecodeAsUser(const passwd &user, const char *filename,
                               int width, int height, bool (*stop)(), int out) {
  if (setgroups(0, nullptr) != 0 ||
      setresgid(user.pw_gid, user.pw_gid, user.pw_gid) != 0 ||
      setresuid(user.pw_uid, user.pw_uid, user.pw_uid) != 0 ||
      getuid() != user.pw_uid) {
    fprintf(stderr, "%s: can't give up root to decode it (%s)\n", filename,
            strerror(errno));
    _exit(1);
  }
  std::vector<Magick::Image> frames =
      LoadImageAndScaleImage(filename, width, height, stop);
  const uint32_t count = static_cast<uint32_t>(frames.size());
  bool ok = WriteAll(out, &count, sizeof(count));
  for (Magick::Image &frame : frames) {
    FrameHeader header = {static_cast<uint32_t>(frame.columns()),
                          static_cast<uint32_t>(frame.rows())};
    std::vector<uint16_t> pixels(size_t{header.width} * header.height * 4);
    frame.write(0, 0, header.width, header.height, kMap, Magick::ShortPixel,
                pixels.data());
    ok = ok && WriteAll(out, &header, sizeof(header)) &&
         WriteAll(out, pixels.data(), pixels.size() * sizeof(uint16_t));
  }
  _exit(ok ? 0 : 1);  // No exit handlers: they are the parent's.
}

// Reads exactly size bytes; false at the end, a failure, or a stop.
bool ReadAll(int fd, void *data, size_t size, bool (*stop)()) {
  char *p = static_cast<char *>(data);
  while (size > 0) {
    const ssize_t n = read(fd, p, size);
    if (n < 0 && errno == EINTR && !(stop && stop())) continue;
    if (n <= 0) return false;
    p += n;
    size -= n;
  }
  return true;
}

// The frames the child handed back, checked to fit the panel.
std::vector<Magick::Image> ReadFrames(int fd, int width, int height,
                                      bool (*stop)()) {
  std::vector<Magick::Image> frames;
  uint32_t count = 0;
  if (!ReadAll(fd, &count, sizeof(count), stop) || count > 2) return frames;
  for (uint32_t i = 0; i < count; ++i) {
    FrameHeader header;
    if (!ReadAll(fd, &header, sizeof(header), stop) || header.width < 1 ||
        header.height < 1 || header.width > static_cast<uint32_t>(width) ||
        header.height > static_cast<uint32_t>(height)) {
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

std::vector<Magick::Image> LoadPictureWithoutRoot(const char *filename,
                                                  int target_width,
                                                  int target_height,
                                                  bool (*stop_requested)()) {
  if (geteuid() != 0) {
    return LoadImageAndScaleImage(filename, target_width, target_height,
                                  stop_requested);
  }
  const passwd *found = getpwnam(kDecodingUser);
  if (found == nullptr) {
    fprintf(stderr, "%s: no user %s to decode it as; not decoded as root\n",
            filename, kDecodingUser);
    return {};
  }
  const passwd user = *found;
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) {
    perror("pipe");
    return {};
  }
  fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) {
    perror("fork");
    close(pipe_fds[0]);
    close(pipe_fds[1]);
    return {};
  }
  if (child == 0) {
    close(pipe_fds[0]);
    DecodeAsUser(user, filename, target_width, target_height, stop_requested,
                 pipe_fds[1]);
  }
  close(pipe_fds[1]);
  std::vector<Magick::Image> frames;
  try {
    frames = ReadFrames(pipe_fds[0], target_width, target_height, stop_requested);
  } catch (const std::exception &e) {
    if (*e.what()) fprintf(stderr, "%s\n", e.what());
    frames.clear();
  }
  close(pipe_fds[0]);
  const bool stopped = stop_requested && stop_requested();
  if (stopped) {
    kill(child, SIGKILL);
    frames.clear();
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (stopped) {
    fprintf(stderr, "%s: loading stopped\n", filename);
  } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    frames.clear();
  }
  return frames;
}

}  // namespace boot_splash
