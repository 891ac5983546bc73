// Loading the boot picture and painting one frame of its split reveal.
#ifndef BOOT_SPLASH_SPLIT_REVEAL_H
#define BOOT_SPLASH_SPLIT_REVEAL_H

#include <Magick++.h>

#include <vector>

#include "canvas.h"

namespace boot_splash {

// The first two frames of the file (enough to show the first and to tell
// an animation), coalesced when there are two, each scaled to fit inside
// target_width x target_height keeping its aspect ratio. Empty after a
// message on stderr when the file cannot be read, is not a regular file,
// holds no frame, or needs more than a panel's picture may (GraphicsMagick's
// resource limits, set here: pixels, width and height, memory, map, no
// disk), and when stop_requested (polled while GraphicsMagick works)
// answers true.
std::vector<Magick::Image> LoadImageAndScaleImage(
    const char *filename, int target_width, int target_height,
    bool (*stop_requested)() = nullptr);

// Paints the frame of the reveal at `progress` (0: blank, 1: whole picture):
// the top rows of the picture grow down from the top edge, its bottom rows up
// from the bottom edge, each row at its final place.
void CopyImageToCanvasWithSplitReveal(const Magick::Image &image,
                                      rgb_matrix::Canvas *canvas,
                                      float progress);

}  // namespace boot_splash

#endif  // BOOT_SPLASH_SPLIT_REVEAL_H
