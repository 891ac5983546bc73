// The picture outputs of the emulated board (png=, terminal=): a picture
// of the virtual panel a few times a second, and the last one at exit.
#ifndef RGBMATRIX_EMULATOR_REFRESH_PICTURES_H
#define RGBMATRIX_EMULATOR_REFRESH_PICTURES_H

#include "emulator/emulator-layer.h"

#include <stdint.h>

#include <string>

#include "emulator/picture-outputs.h"
#include "emulator/settings.h"
#include "emulator/virtual-panel.h"

namespace rgb_matrix {
namespace internal {
namespace emulator {

class RefreshPictures {
 public:
  // The PNG file of png=, if set; false (and *error) if it can't be made.
  bool OpenPng(const Settings &settings, std::string *error);
  // The terminal of terminal=, if set.
  void OpenTerminal(const Settings &settings);

  // After a refresh, at real time `now` (RealNanos): the pictures that are
  // due. Nothing without a panel.
  void Refreshed(int64_t now, VirtualPanel *panel);
  // At exit: the last picture to each output.
  void Final(VirtualPanel *panel);

 private:
  PngOutput png_;
  TerminalPreview terminal_;
  int64_t next_png_ = 0;
  int64_t next_terminal_ = 0;
};

}  // namespace emulator
}  // namespace internal
}  // namespace rgb_matrix

#endif  // RGBMATRIX_EMULATOR_REFRESH_PICTURES_H
