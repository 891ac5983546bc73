// The boot picture comes from a folder that others may write (the station's
// web root): it is opened and decoded without root, by a child that has
// become the user daemon and hands back only the scaled pixels. A picture
// that user may not read (a link planted to a root-only file) is refused
// like a missing one, and a decoder's fault can't act as root.
#ifndef BOOT_SPLASH_UNPRIVILEGED_LOAD_H
#define BOOT_SPLASH_UNPRIVILEGED_LOAD_H

#include <Magick++.h>
#include <sys/types.h>

#include <vector>

namespace boot_splash {

// The user the picture is decoded as, when the program runs as root.
constexpr char kDecodingUser[] = "daemon";

// LoadImageAndScaleImage's frames, decoded as kDecodingUser when this
// process is root (directly otherwise). The decoding child is forked when
// the loader is made, before the program starts any thread: a child forked
// from a process with threads (the refresh thread, the emulator's) can
// inherit a lock that one of them held, and wait on it for ever. It waits
// for the size to scale to, then decodes.
class PictureLoader {
 public:
  PictureLoader(const char *filename, bool (*stop_requested)());
  // Ends a child that was never asked (the matrix could not be made).
  ~PictureLoader();

  // Once. Empty after a message when the picture can't be had; when
  // stop_requested answers true the decoding child is ended.
  std::vector<Magick::Image> Load(int target_width, int target_height);

 private:
  PictureLoader(const PictureLoader &) = delete;
  PictureLoader &operator=(const PictureLoader &) = delete;

  const char *const filename_;
  bool (*const stop_requested_)();
  pid_t child_ = -1;      // -1: decoded in this process, or no child to ask.
  bool no_user_ = false;  // As root, with no user to decode as.
  bool refused_ = false;  // No child could be started.
  int request_fd_ = -1;   // The size, to the child.
  int frames_fd_ = -1;    // The frames, from the child.
};

}  // namespace boot_splash

#endif  // BOOT_SPLASH_UNPRIVILEGED_LOAD_H
