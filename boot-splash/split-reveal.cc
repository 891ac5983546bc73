#include "split-reveal.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <exception>
#include <list>

namespace boot_splash {

namespace {

// The formats a boot picture may have, told by the file's first bytes. The
// picture comes from a folder others can write, and GraphicsMagick would
// otherwise pick the decoder from the content: some decoders open further
// files that the content names (SVG, MVG, text) or start programs
// (PostScript, PDF).
struct PictureFormat {
  const char *magick;  // The decoder, as GraphicsMagick names it.
  const char *mark;    // The bytes that tell the format,
  size_t mark_length;
  size_t offset;  // this far into the file.
};
constexpr PictureFormat kPictureFormats[] = {
    {"PNG", "\x89PNG\r\n\x1a\n", 8, 0},
    {"GIF", "GIF87a", 6, 0},
    {"GIF", "GIF89a", 6, 0},
    {"JPEG", "\xff\xd8\xff", 3, 0},
    {"BMP", "BM", 2, 0},
    {"PNM", "P1", 2, 0},  // Bitmap, grey and colour, as text and binary.
    {"PNM", "P2", 2, 0},
    {"PNM", "P3", 2, 0},
    {"PNM", "P4", 2, 0},
    {"PNM", "P5", 2, 0},
    {"PNM", "P6", 2, 0},
    {"WEBP", "WEBP", 4, 8},  // In a RIFF container.
};
// The name is handed to GraphicsMagick as "FORMAT:name", which fixes the
// decoder; the longest prefix is "JPEG:".
constexpr size_t kMaxFormatPrefixLength = 5;

// GraphicsMagick copies the file name into a fixed buffer of this size and
// terminates it at the name's full length, so a longer name would overrun it.
constexpr size_t kMaxImagePathLength =
    MaxTextExtent - 1 - kMaxFormatPrefixLength;

// A quantum this small or smaller counts as opaque (0 is fully opaque).
constexpr Magick::Quantum kOpaqueEnough = 255;

// What reading a picture for a 128 x 64 panel may take: it is only ever
// scaled down to 8192 LEDs, and it comes from a folder others can write.
// 2^22 pixels (2048 x 2048, 512 panels) at 8 bytes (16-bit RGBA) is 32 MiB a
// frame; two frames, their coalesced copies and the scaling fit in 256 MiB.
// No pixel cache ever goes to disk (an SD card). Files beyond 64 MiB are not
// read at all.
constexpr int64_t kMaxPixels = int64_t{1} << 22;
constexpr int64_t kMaxSide = 16384;
constexpr int64_t kMaxMemoryBytes = int64_t{256} << 20;
constexpr off_t kMaxFileBytes = off_t{64} << 20;
// The first frame is shown; a second tells that the file is animated.
constexpr unsigned kFramesRead = 2;

// The limits hold while one picture is loaded and prepared; what was set
// before comes back afterwards.
class ResourceLimits {
 public:
  ResourceLimits() {
    for (size_t i = 0; i < kCount; ++i) {
      previous_[i] = MagickLib::GetMagickResourceLimit(kLimits[i].type);
      MagickLib::SetMagickResourceLimit(kLimits[i].type, kLimits[i].limit);
    }
  }
  ~ResourceLimits() {
    for (size_t i = 0; i < kCount; ++i)
      MagickLib::SetMagickResourceLimit(kLimits[i].type, previous_[i]);
  }

 private:
  struct Limit {
    MagickLib::ResourceType type;
    int64_t limit;
  };
  static constexpr Limit kLimits[] = {
      {MagickLib::PixelsResource, kMaxPixels},
      {MagickLib::WidthResource, kMaxSide},
      {MagickLib::HeightResource, kMaxSide},
      {MagickLib::MemoryResource, kMaxMemoryBytes},
      {MagickLib::MapResource, kMaxMemoryBytes},
      {MagickLib::DiskResource, 0}};
  static constexpr size_t kCount = sizeof(kLimits) / sizeof(kLimits[0]);
  MagickLib::magick_int64_t previous_[kCount];
};

// GraphicsMagick reports progress while it decodes, coalesces and scales;
// answering "fail" cancels the operation, which then throws.
bool (*g_stop_requested)() = nullptr;

MagickPassFail CancelWhenStopped(const char *, const MagickLib::magick_int64_t,
                                 const MagickLib::magick_uint64_t,
                                 MagickLib::ExceptionInfo *) {
  return g_stop_requested && g_stop_requested() ? MagickFail : MagickPass;
}

// The monitor is process-wide: installed for one load.
class StopMonitor {
 public:
  explicit StopMonitor(bool (*stop_requested)()) {
    g_stop_requested = stop_requested;
    previous_ = MagickLib::SetMonitorHandler(CancelWhenStopped);
  }
  ~StopMonitor() {
    MagickLib::SetMonitorHandler(previous_);
    g_stop_requested = nullptr;
  }

 private:
  MagickLib::MonitorHandler previous_;
};

// The decoder for the picture open as `fd`, from its first bytes (read
// without moving the file's position); null for any other content.
const char *PictureDecoder(int fd) {
  char head[12];
  const ssize_t n = pread(fd, head, sizeof(head), 0);
  for (const PictureFormat &format : kPictureFormats) {
    if (n >= static_cast<ssize_t>(format.offset + format.mark_length) &&
        memcmp(head + format.offset, format.mark, format.mark_length) == 0) {
      return format.magick;
    }
  }
  return nullptr;
}

// The first frames of the file already opened as `file` with the decoder
// `magick` (filename names it in messages); throws what GraphicsMagick
// reports.
void ReadFirstFrames(FILE *file, const char *magick, const char *filename,
                     std::list<Magick::Image> *frames) {
  MagickLib::ImageInfo *info = MagickLib::CloneImageInfo(nullptr);
  // The prefix fixes the decoder; GraphicsMagick takes it off the name.
  snprintf(info->filename, MaxTextExtent, "%s:%s", magick, filename);
  info->file = file;  // Read from the file checked, not what the name holds now.
  info->subimage = 0;
  info->subrange = kFramesRead;
  MagickLib::ExceptionInfo exception;
  MagickLib::GetExceptionInfo(&exception);
  MagickLib::Image *images = MagickLib::ReadImage(info, &exception);
  info->file = nullptr;
  MagickLib::DestroyImageInfo(info);
  Magick::insertImages(frames, images);
  Magick::throwException(exception);
}

// The picture file opened non-blocking (a FIFO put there is never waited
// for) and checked to be a regular file of a size worth reading and of a
// picture format, whose decoder goes to `magick`; null after a message
// otherwise.
FILE *OpenPicture(const char *filename, const char **magick) {
  const int fd = open(filename, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    fprintf(stderr, "%s: %s\n", filename, strerror(errno));
    return nullptr;
  }
  struct stat st;
  const char *refused = nullptr;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    refused = "not a regular file";
  } else if (st.st_size > kMaxFileBytes) {
    refused = "larger than a boot picture may be (64 MiB)";
  } else if ((*magick = PictureDecoder(fd)) == nullptr) {
    refused = "not a PNG, GIF, JPEG, BMP, PNM or WebP picture";
  }
  FILE *file = refused ? nullptr : fdopen(fd, "rb");
  if (!file) {
    fprintf(stderr, "%s: %s\n", filename, refused ? refused : strerror(errno));
    close(fd);
  }
  return file;
}

void CopyImageRow(const Magick::Image &image, int image_row,
                  rgb_matrix::Canvas *canvas, int canvas_row) {
  const int columns = static_cast<int>(image.columns());
  for (int x = 0; x < columns && x < canvas->width(); ++x) {
    const Magick::Color color = image.pixelColor(x, image_row);
    if (color.alphaQuantum() > kOpaqueEnough) continue;
    canvas->SetPixel(x, canvas_row, color.redQuantum() / 257,
                     color.greenQuantum() / 257, color.blueQuantum() / 257);
  }
}

}  // namespace

std::vector<Magick::Image> LoadImageAndScaleImage(const char *filename,
                                                  int target_width,
                                                  int target_height,
                                                  bool (*stop_requested)()) {
  std::vector<Magick::Image> result;
  if (strlen(filename) > kMaxImagePathLength) {
    fprintf(stderr, "Image path longer than %zu bytes: %.40s...\n",
            kMaxImagePathLength, filename);
    return result;
  }
  const char *magick = nullptr;
  FILE *file = OpenPicture(filename, &magick);
  if (!file) return result;
  const ResourceLimits limits;
  const StopMonitor monitor(stop_requested);
  std::list<Magick::Image> frames;
  try {
    ReadFirstFrames(file, magick, filename, &frames);
  } catch (const std::exception &e) {
    fclose(file);
    if (*e.what()) fprintf(stderr, "%s\n", e.what());
    return result;
  }
  fclose(file);
  // Where a decoder doesn't heed the monitor, the stop is seen between the
  // steps; the limits keep each step short.
  const auto stopped = [&]() {
    if (!stop_requested || !stop_requested()) return false;
    fprintf(stderr, "%s: loading stopped\n", filename);
    result.clear();
    return true;
  };
  if (stopped()) return result;
  if (frames.empty()) {
    fprintf(stderr, "No image found.");
    return result;
  }
  // Coalescing and scaling report errors the same way reading does; a
  // picture that cannot be prepared is treated as one that cannot be read.
  try {
    if (frames.size() > 1) {
      Magick::coalesceImages(&result, frames.begin(), frames.end());
    } else {
      result.push_back(frames.front());
    }
    for (Magick::Image &image : result) {
      if (stopped()) return result;
      image.scale(Magick::Geometry(target_width, target_height, 0, 0));
    }
    if (stopped()) return result;
  } catch (const std::exception &e) {
    if (*e.what()) fprintf(stderr, "%s\n", e.what());
    result.clear();
  }
  return result;
}

void CopyImageToCanvasWithSplitReveal(const Magick::Image &image,
                                      rgb_matrix::Canvas *canvas,
                                      float progress) {
  const int height = canvas->height();
  const int half = height / 2;
  const int revealed = static_cast<int>(half * progress);
  const int image_rows = static_cast<int>(image.rows());
  canvas->Clear();
  for (int y = 0; y < revealed && y < half; ++y) {
    if (y < image_rows) CopyImageRow(image, y, canvas, y);
  }
  for (int k = 0; k < revealed && k < half; ++k) {
    const int canvas_row = height - 1 - k;
    const int image_row = image_rows - 1 - k;
    if (image_row >= half && image_row < image_rows && canvas_row >= half) {
      CopyImageRow(image, image_row, canvas, canvas_row);
    }
  }
}

}  // namespace boot_splash
