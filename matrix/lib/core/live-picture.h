// The live picture of a matrix: a PNG of what the panel shows, kept beside
// a small status file for a web page, rewritten at most once per interval
// and only when the frame on display has changed. A thread of the lowest
// priority does the work; the refresh thread only lends it the frame.
#ifndef RGBMATRIX_LIVE_PICTURE_H
#define RGBMATRIX_LIVE_PICTURE_H

#include <stdint.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "gpio-bits.h"
#include "panel-picture.h"

namespace rgb_matrix {
namespace internal {

// What the publisher needs of the matrix: the geometry of its frames, how a
// refresh shows them, and a copy of the frame on display (its plane words
// and PWM bits), taken where no swap can come between.
struct LivePictureSource {
  int rows = 0;
  int columns = 0;
  int parallel = 1;
  const HardwareMapping *mapping = nullptr;
  PlaneShowing showing;
  std::function<void(std::vector<gpio_bits_t> *words, int *pwm_bits)> copy_shown;
};

class LivePicture {
 public:
  static constexpr int kDefaultIntervalMs = 1000;
  static constexpr int kMinIntervalMs = 100;
  static constexpr int kMaxIntervalMs = 3600 * 1000;
  // The status file is rewritten at least this often while the program runs,
  // so that a page can tell a stopped program from a still picture.
  static constexpr int kHeartbeatSeconds = 10;

  // The status file beside a picture path: .png replaced by .json (or
  // .json added).
  static std::string StatusPath(const std::string &picture_path);

  // Checks the path (an absolute or relative file name ending in .png whose
  // folder exists) and starts the thread; false and *error if it can't.
  static LivePicture *Start(const std::string &path, int interval_ms,
                            LivePictureSource source, std::string *error);
  // Stops the thread and marks the status file stopped; the last picture
  // stays.
  ~LivePicture();

  // Tests: waits until `count` pictures have been written.
  bool WaitForPictures(uint64_t count, int timeout_ms);

 private:
  LivePicture(const std::string &path, int interval_ms,
              LivePictureSource source);
  void Run();
  // Publishes the frame on display if it changed; the status file when the
  // picture changed or the heartbeat is due.
  void Check(bool running);
  void Report(const std::string &file, const std::string &why);

  const std::string path_;
  const std::string status_path_;
  const std::string picture_name_;
  const int interval_ms_;
  const LivePictureSource source_;

  std::vector<gpio_bits_t> shown_;
  std::vector<gpio_bits_t> published_;
  int published_pwm_bits_ = -1;
  double updated_ = 0;      // Time of the picture, seconds since the epoch.
  double status_written_ = 0;
  std::string last_report_;

  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  uint64_t pictures_ = 0;
  std::thread thread_;
};

// Pictures written by every live picture of the process (benchmarks check
// that the work they time was done).
uint64_t LivePicturesWritten();

// Writes data to a fresh file beside path, readable by all, and renames it
// over path: readers see the old file or the new one. Refused when path is
// a symbolic link, not a regular file, another user's, or has other hard
// links; false and *why then or on failure.
bool ReplaceFile(const std::string &path, const std::string &data,
                 std::string *why);

// A PNG of an RGB picture, 8 bits per channel.
bool EncodePng(const PanelPicture &picture, std::string *png);

}  // namespace internal
}  // namespace rgb_matrix

#endif  // RGBMATRIX_LIVE_PICTURE_H
