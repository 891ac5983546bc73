// The settings of the emulated board, as given in RGB_MATRIX_EMULATOR: a
// comma-separated list such as "board=pi4,png=/tmp/panel.png,scale=4".
#ifndef RGBMATRIX_EMULATOR_SETTINGS_H
#define RGBMATRIX_EMULATOR_SETTINGS_H

#include "emulator/emulator-layer.h"

#include <string>

namespace rgb_matrix {
namespace internal {
namespace emulator {

// The driver chip of the virtual panel.
enum class PanelChip { kPlain, kFM6126A, kFM6127 };

struct Settings {
  std::string board = "pi3";  // pi1, pi2, pi3, pi4 or pi5.
  PanelChip chip = PanelChip::kPlain;
  bool terminal = false;
  std::string terminal_path = "/dev/tty";  // The controlling terminal.
  std::string png_path;                    // Empty: no picture file.
  int png_scale = 1;                       // K x K picture pixels per LED.
  std::string vcd_path;                    // Empty: no trace.
  int vcd_frames = 2;                      // 0: every refresh.
  int row_address_type = -1;               // -1: the one the options name.
  std::string root;                        // Empty: a private one.
  int refresh_hz = 100;                    // 0: no pacing.
};

// Parses the variable's text; "" and "1" mean all defaults. On failure
// *error says which setting is wrong and what is allowed.
bool ParseSettings(const std::string &text, Settings *settings,
                   std::string *error);

}  // namespace emulator
}  // namespace internal
}  // namespace rgb_matrix

#endif  // RGBMATRIX_EMULATOR_SETTINGS_H
