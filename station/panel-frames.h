// Where the dashboards paint: a frame off the panel, shown whole at the next
// vertical sync. The refresh thread shows the frame on the panel while the
// program paints, so painting straight onto it shows every state between
// two pictures (a cleared panel, half the texts).
#ifndef STATION_PANEL_FRAMES_H
#define STATION_PANEL_FRAMES_H

#include "canvas.h"
#include "led-matrix.h"

namespace station {

class PanelFrames {
 public:
  virtual ~PanelFrames() = default;
  // The frame to paint the next picture into; not on the panel.
  virtual rgb_matrix::Canvas *Spare() = 0;
  // The spare frame gets the picture on the panel, for painting that
  // changes only parts of it.
  virtual void CopyShown() = 0;
  // The spare frame goes on the panel; the one shown until then becomes the
  // spare.
  virtual void Show() = 0;
};

// The matrix's frame on the panel and one more. The matrix's own Clear()
// still clears the frame on the panel (the dark panel at exit).
class MatrixFrames : public PanelFrames {
 public:
  explicit MatrixFrames(rgb_matrix::RGBMatrix *matrix);
  rgb_matrix::Canvas *Spare() override { return spare_; }
  void CopyShown() override;
  void Show() override;

 private:
  rgb_matrix::RGBMatrix *const matrix_;
  rgb_matrix::FrameCanvas *shown_;
  rgb_matrix::FrameCanvas *spare_;
};

}  // namespace station

#endif  // STATION_PANEL_FRAMES_H
