// Two in-memory frames in place of the matrix's, for the dashboards' tests:
// keeps every picture that went on the "panel", and notices painting on the
// frame that is shown.
#ifndef STATION_TESTING_RECORDING_FRAMES_H
#define STATION_TESTING_RECORDING_FRAMES_H

#include <utility>
#include <vector>

#include "panel-frames.h"
#include "testing/memory-canvas.h"

namespace testing_support {

class RecordingFrames : public station::PanelFrames {
 public:
  rgb_matrix::Canvas *Spare() override { return spare_; }
  void CopyShown() override { *spare_ = *shown_; }
  void Show() override {
    NoteShownPainted();
    std::swap(shown_, spare_);
    shown_pictures_.push_back(*shown_);
    shown_calls_ = Calls(*shown_);
  }

  // The picture on the panel now (dark before the first Show).
  const MemoryCanvas &shown() const { return *shown_; }
  // Each picture shown, in order.
  const std::vector<MemoryCanvas> &shown_pictures() const {
    return shown_pictures_;
  }
  // Whether anything was painted on the frame while it was on the panel.
  bool painted_on_panel() {
    NoteShownPainted();
    return painted_on_panel_;
  }

 private:
  static long Calls(const MemoryCanvas &c) {
    return c.set_pixel_calls + c.fills;
  }
  void NoteShownPainted() {
    if (Calls(*shown_) != shown_calls_) painted_on_panel_ = true;
  }

  MemoryCanvas a_, b_;
  MemoryCanvas *shown_ = &a_, *spare_ = &b_;
  long shown_calls_ = 0;
  bool painted_on_panel_ = false;
  std::vector<MemoryCanvas> shown_pictures_;
};

}  // namespace testing_support

#endif  // STATION_TESTING_RECORDING_FRAMES_H
