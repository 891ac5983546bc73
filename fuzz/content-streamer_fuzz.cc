// Plays arbitrary bytes as a frame stream on a frame of the station's panel.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include "content-streamer.h"
#include "led-matrix.h"
#include "library-messages.h"

using rgb_matrix::FrameCanvas;
using rgb_matrix::RGBMatrix;

namespace {

RGBMatrix *StationMatrix() {
  RGBMatrix::Options options;
  options.hardware_mapping = "brizel_pinout";
  options.rows = 64;
  options.cols = 128;
  options.row_address_type = 3;
  options.panel_type = "FM6126A";
  options.pwm_bits = 1;
  rgb_matrix::RuntimeOptions runtime;
  runtime.do_gpio_init = false;
  runtime.drop_privileges = 0;  // The fuzzer writes its corpus as itself.
  RGBMatrix *matrix = RGBMatrix::CreateFromOptions(options, runtime);
  if (matrix == nullptr) abort();
  return matrix;
}

RGBMatrix *matrix;
FrameCanvas *frame;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  matrix = StationMatrix();
  frame = matrix->CreateFrameCanvas();
  DiscardLibraryMessages();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  rgb_matrix::MemStreamIO io;
  io.Append(data, size);
  rgb_matrix::StreamReader reader(&io);
  uint32_t hold_time_us;
  // Every call that gets past the headers consumes at least 32 bytes, so
  // this many calls reach the end of any input.
  for (size_t i = 0; i < size / 32 + 2; ++i) {
    reader.GetNext(frame, i % 2 ? &hold_time_us : nullptr);
  }
  reader.Rewind();
  reader.GetNext(frame, &hold_time_us);
  return 0;
}
