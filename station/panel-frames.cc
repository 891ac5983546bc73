#include "panel-frames.h"

namespace station {

MatrixFrames::MatrixFrames(rgb_matrix::RGBMatrix *matrix)
    : matrix_(matrix),
      // Without a frame to swap in, this only names the frame on the panel.
      shown_(matrix->SwapOnVSync(nullptr)),
      spare_(matrix->CreateFrameCanvas()) {}

void MatrixFrames::CopyShown() {
  if (shown_ != nullptr) spare_->CopyFrom(*shown_);
}

void MatrixFrames::Show() {
  rgb_matrix::FrameCanvas *const before = matrix_->SwapOnVSync(spare_);
  // A matrix without a refresh thread swaps nothing: the spare stays.
  if (before == nullptr) return;
  shown_ = spare_;
  spare_ = before;
}

}  // namespace station
