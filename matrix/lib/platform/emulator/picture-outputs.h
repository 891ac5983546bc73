// Where the panel picture goes besides the test interface: a PNG file,
// rewritten atomically, and a live preview in a terminal.
#ifndef RGBMATRIX_EMULATOR_PICTURE_OUTPUTS_H
#define RGBMATRIX_EMULATOR_PICTURE_OUTPUTS_H

#include "emulator/emulator-layer.h"

#include <stdint.h>

#include <string>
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

 private:
  bool Encode(int fd, int width, int height, const std::vector<uint8_t> &rgb);

  std::string path_;
  int scale_ = 1;
  int fd_ = -1;  // The file as it was last renamed into place.
};

class TerminalPreview {
 public:
  ~TerminalPreview();
  // Where the terminal can't be opened, says so once and stays closed.
  void Open(const std::string &tty);
  bool is_open() const { return fd_ >= 0; }
  // Two panel rows per character cell, in 24-bit colour; an unchanged
  // picture is not drawn again.
  void Draw(int width, int height, const std::vector<uint8_t> &rgb);

 private:
  int fd_ = -1;
  std::vector<uint8_t> drawn_;
  int lines_drawn_ = 0;
  std::string text_;
};

}  // namespace emulator
}  // namespace internal
}  // namespace rgb_matrix

#endif  // RGBMATRIX_EMULATOR_PICTURE_OUTPUTS_H
