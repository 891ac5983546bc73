// A value-change-dump trace of the 32 GPIO pins, in virtual nanoseconds;
// opens in GTKWave or PulseView.
#ifndef RGBMATRIX_EMULATOR_VCD_TRACE_H
#define RGBMATRIX_EMULATOR_VCD_TRACE_H

#include "emulator/emulator-layer.h"

#include <stdint.h>
#include <stdio.h>

#include <string>

#include "gpio-bits.h"

namespace rgb_matrix {
namespace internal {
namespace emulator {

class VcdTrace {
 public:
  ~VcdTrace() { Close(); }
  // Creates the file and writes the header: wires gpio0 .. gpio31, all 0 at
  // time 0.
  bool Open(const std::string &path, std::string *error);
  bool is_open() const { return file_ != nullptr; }
  void Changed(uint64_t now, gpio_bits_t before, gpio_bits_t after);
  void Close();

 private:
  FILE *file_ = nullptr;
  uint64_t last_time_ = 0;
};

}  // namespace emulator
}  // namespace internal
}  // namespace rgb_matrix

#endif  // RGBMATRIX_EMULATOR_VCD_TRACE_H
