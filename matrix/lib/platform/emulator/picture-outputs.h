// Where the panel picture goes besides the test interface: a PNG file,
// rewritten atomically, and a live preview in a terminal.
#ifndef RGBMATRIX_EMULATOR_PICTURE_OUTPUTS_H
#define RGBMATRIX_EMULATOR_PICTURE_OUTPUTS_H

#include "emulator/emulator-layer.h"

#include <stdint.h>

#include <sys/types.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace rgb_matrix {
namespace internal {
namespace emulator {

class PngOutput {
 public:
  ~PngOutput();
  // Creates the file now, while the process may still be root: the picture
  // keeps coming after privileges are dropped.
  bool Open(const std::string &path, int scale, std::string *error);
  bool is_open() const { return fd_ >= 0; }
  // One picture pixel per LED, or scale x scale; rgb is width x height x 3.
  void Write(int width, int height, const std::vector<uint8_t> &rgb);
  // A file that Open made and that never got a picture (the start-up failed
  // before any panel was attached) is not left behind empty.
  void RemoveIfNeverWritten();

 private:
  bool Encode(int fd, int width, int height, const std::vector<uint8_t> &rgb);

  std::string path_;
  int scale_ = 1;
  int fd_ = -1;  // The file as it was last renamed into place.
  bool created_ = false;  // By Open.
  bool written_ = false;  // A picture is in it.
};

// The terminal is written by a thread of its own, non-blocking: a terminal
// that stops reading (Ctrl-S, a stalled ssh session, a pty nobody reads)
// holds neither the refresh thread nor a stop. A picture handed over while
// the one before is still being written replaces any that waits; so the
// pictures that the terminal can't take are dropped.
class TerminalPreview {
 public:
  ~TerminalPreview();
  // Where the terminal can't be opened, says so once and stays closed.
  void Open(const std::string &tty);
  bool is_open() const { return fd_ >= 0; }
  // Two panel rows per character cell, in 24-bit colour; an unchanged
  // picture is not drawn again. Never waits for the terminal.
  void Draw(int width, int height, const std::vector<uint8_t> &rgb);
  // Waits until the pictures handed over are written, at most timeout_ms.
  void Flush(int timeout_ms);

 private:
  void Write();
  bool WriteAll(const std::string &text);
  void StopWriter();

  std::string tty_;
  int fd_ = -1;
  std::vector<uint8_t> drawn_;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::string waiting_;   // The next picture's text; empty: none.
  int waiting_lines_ = 0;
  int lines_written_ = 0;  // Of the last picture written.
  bool writing_ = false;  // The writer has a picture in hand.
  bool stop_ = false;
  int wake_[2] = {-1, -1};  // Wakes the writer from its wait for room.
  std::thread *writer_ = nullptr;
  pid_t writer_process_ = 0;
};

}  // namespace emulator
}  // namespace internal
}  // namespace rgb_matrix

#endif  // RGBMATRIX_EMULATOR_PICTURE_OUTPUTS_H
