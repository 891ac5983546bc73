#include "emulator/refresh-pictures.h"

#include <vector>

namespace rgb_matrix {
namespace internal {
namespace emulator {

bool RefreshPictures::OpenPng(const Settings &settings, std::string *error) {
  return settings.png_path.empty() ||
         png_.Open(settings.png_path, settings.png_scale, error);
}

void RefreshPictures::OpenTerminal(const Settings &settings) {
  if (settings.terminal) terminal_.Open(settings.terminal_path);
}

void RefreshPictures::Refreshed(int64_t now, VirtualPanel *panel) {
  const bool png_due = png_.is_open() && now >= next_png_;
  const bool terminal_due = terminal_.is_open() && now >= next_terminal_;
  if (panel && (png_due || terminal_due)) {
    const std::vector<uint8_t> rgb = panel->Picture();
    if (png_due) {
      png_.Write(panel->width(), panel->height(), rgb);
      next_png_ = now + 250000000;  // A few times a second.
    }
    if (terminal_due) {
      terminal_.Draw(panel->width(), panel->height(), rgb);
      next_terminal_ = now + 100000000;
    }
  }
}

void RefreshPictures::Final(VirtualPanel *panel) {
  if (!panel) {
    png_.RemoveIfNeverWritten();
    return;
  }
  const std::vector<uint8_t> rgb = panel->Picture();
  png_.Write(panel->width(), panel->height(), rgb);
  terminal_.Draw(panel->width(), panel->height(), rgb);
  // A terminal that reads gets the last picture; one that doesn't can't
  // hold the exit for more than a moment.
  terminal_.Flush(500);
}

}  // namespace emulator
}  // namespace internal
}  // namespace rgb_matrix
