// A HUB75 panel hung on the emulated GPIO pins: one shift register per
// colour line along the chain, a latch, the double row selected by its row
// address scheme, and the light each LED gives while output enable is low.
#ifndef RGBMATRIX_EMULATOR_VIRTUAL_PANEL_H
#define RGBMATRIX_EMULATOR_VIRTUAL_PANEL_H

#include "emulator/emulator-layer.h"

#include <stdint.h>

#include <condition_variable>
#include <mutex>
#include <vector>

#include "emulator/settings.h"
#include "gpio-bits.h"
#include "hardware-mapping.h"

namespace rgb_matrix {
namespace internal {
namespace emulator {

struct PanelWiring {
  HardwareMapping mapping;  // The pins the panel's signals are wired to.
  int rows;                 // Rows of one chain.
  int columns;              // LEDs along one chain.
  int parallel;             // Chains, shown one below the other.
  int row_address_type;     // 0..4.
  PanelChip chip;
};

// The light of one or more refreshes: per LED and channel (r, g, b) the
// nanoseconds it was lit, and `full`, what a channel lit through every plane
// shown got over the same refreshes.
struct PanelLight {
  int width = 0;
  int height = 0;
  int refreshes = 0;
  double full = 0;
  std::vector<uint64_t> light;  // (y * width + x) * 3 + channel.
};

class VirtualPanel {
 public:
  // The refreshes whose light is kept (one dither cycle).
  static constexpr int kKeptRefreshes = 4;

  explicit VirtualPanel(const PanelWiring &wiring);

  const PanelWiring &wiring() const { return wiring_; }
  int width() const { return wiring_.columns; }
  int height() const { return wiring_.rows * wiring_.parallel; }
  // The pins whose changes matter to the panel.
  gpio_bits_t pins() const { return pins_; }

  // The caller serialises these four (the board's lock). Attach takes the
  // pin levels at the moment the panel is connected.
  void Attach(uint64_t now, gpio_bits_t levels);
  void PinsChanged(uint64_t now, gpio_bits_t before, gpio_bits_t after);
  // A refresh ended (the refresh thread sampled its inputs). A pulse still
  // lit belongs to this refresh, which therefore ends with that pulse.
  void EndRefresh(uint64_t now);
  // Takes what was lit since the last refresh boundary as a finished refresh
  // if it pulsed at least as often as the refresh before: the matrix's last,
  // dark frame has no boundary of its own.
  void CompleteLastRefresh(uint64_t now);

  // Thread-safe readers of finished refreshes.
  uint64_t CompletedRefreshes();
  // Waits until more than `after` refreshes have finished.
  bool WaitForRefreshes(uint64_t after, int timeout_ms);
  // The sum of the last `refreshes` (1..kKeptRefreshes) finished ones.
  PanelLight Light(int refreshes);
  // 8-bit sRGB picture of the last refresh, width x height x 3.
  std::vector<uint8_t> Picture();

  // What a driver chip took into configuration register `latch_clocks` (the
  // number of clocks the latch was high for). line: 0..5 = r1 g1 b1 r2 g2 b2
  // of chain 0, 6.. of chain 1; chip: 16 LEDs each, from the chain's input.
  // Bit 15 is the first of the chip's 16 clocks. False if never written.
  bool ChipRegister(int line, int chip, int latch_clocks, uint16_t *value);

 private:
  struct Line {
    gpio_bits_t pin;
    int y_offset;  // Row of the line's LEDs in double row 0.
    int channel;
  };
  static constexpr int kRegisters = 3;  // Latch-clock counts 10, 11, 12.

  bool Level(gpio_bits_t levels, gpio_bits_t field) const {
    return (levels & field) != 0;
  }
  void Integrate(uint64_t now);
  void Latch();
  void WriteRegisters(int latch_clocks);
  bool IsRegisterCommand(int latch_clocks) const;
  void ShiftRowRegister(gpio_bits_t levels);
  uint32_t SelectedRows(gpio_bits_t levels) const;
  void Finalize();

  const PanelWiring wiring_;
  const int double_rows_;
  const int chips_per_line_;
  std::vector<Line> lines_;
  gpio_bits_t pins_ = 0;
  gpio_bits_t row_lines_ = 0;

  // Column shift registers: one GPIO word per clock, a ring along the chain.
  std::vector<gpio_bits_t> shift_;
  int shift_pos_ = 0;
  std::vector<gpio_bits_t> latched_;
  bool strobe_high_ = false;
  int latch_clocks_ = 0;

  // Row selection state of the row address schemes.
  uint64_t row_shift_ = 0;
  uint32_t rows_lit_ = 0;

  // Driver chip registers and whether each chip lights its outputs.
  std::vector<uint16_t> registers_;  // [line][chip][register]
  std::vector<uint8_t> written_;
  std::vector<uint8_t> chip_on_;     // [line][chip]
  bool all_chips_on_;
  // Refreshes after which a panel of chips that none has been initialised
  // says once why it stays dark.
  static constexpr uint64_t kDarkHintRefreshes = 8;
  void HintIfNeverInitialised();

  bool lit_ = false;  // Output enable is low.
  uint64_t lit_since_ = 0;
  bool boundary_pending_ = false;
  uint64_t full_ = 0;  // Nanoseconds output enable was low.
  uint64_t pulses_ = 0;
  uint64_t last_pulses_ = 0;

  // Finished refreshes, newest at newest_; the accumulating one at accum_.
  std::mutex picture_mutex_;
  std::condition_variable refreshed_;
  std::vector<uint64_t> buffers_[kKeptRefreshes + 1];
  uint64_t full_of_[kKeptRefreshes + 1] = {};
  int accum_ = 0;
  uint64_t completed_ = 0;
};

}  // namespace emulator
}  // namespace internal
}  // namespace rgb_matrix

#endif  // RGBMATRIX_EMULATOR_VIRTUAL_PANEL_H
