// The boot picture comes from a folder that others may write (the station's
// web root): it is opened and decoded without root, by a child that has
// become the user daemon and hands back only the scaled pixels. A picture
// that user may not read (a link planted to a root-only file) is refused
// like a missing one, and a decoder's fault can't act as root.
#ifndef BOOT_SPLASH_UNPRIVILEGED_LOAD_H
#define BOOT_SPLASH_UNPRIVILEGED_LOAD_H

#include <Magick++.h>

#include <vector>

namespace boot_splash {

// The user the picture is decoded as, when the program runs as root.
constexpr char kDecodingUser[] = "daemon";

// LoadImageAndScaleImage's frames, decoded as kDecodingUser when this
// process is root (directly otherwise). Empty after a message when the
// picture can't be had; when stop_requested answers true the decoding child
// is ended.
std::vector<Magick::Image> LoadPictureWithoutRoot(const char *filename,
                                                  int target_width,
                                                  int target_height,
                                                  bool (*stop_requested)());

}  // namespace boot_splash

#endif  // BOOT_SPLASH_UNPRIVILEGED_LOAD_H
