// Driving the panel: pin reservation, the driver chips' configuration and
// the output of one frame.
#include <stdio.h>
#include <string.h>
#include <strings.h>

#include <algorithm>
#include <vector>

#include "fatal-assert.h"
#include "framebuffer-internal.h"
#include "gpio.h"
#include "pin-pulser.h"
#include "row-address-setter.h"

namespace rgb_matrix {
namespace internal {

namespace {
PinPulser *sOutputEnablePulser = NULL;
// The row setter when it is the one scheme that stores on every plane (its
// stores are inlined on the output loop's own pins), else null; looked up
// once, when the setter is chosen, not on every refresh.
const ABCShiftRegisterRowAddressSetter *sShiftingRowSetter = NULL;
bool output_made_by_init_gpio = false;  // Else a test's, not ours to free.

// The six colour pins (r1, g1, b1, r2, g2, b2) of one parallel chain.
gpio_bits_t ChainColourBits(const HardwareMapping &h, int chain) {
  switch (chain) {
    case 0: return h.p0_r1 | h.p0_g1 | h.p0_b1 | h.p0_r2 | h.p0_g2 | h.p0_b2;
    case 1: return h.p1_r1 | h.p1_g1 | h.p1_b1 | h.p1_r2 | h.p1_g2 | h.p1_b2;
    case 2: return h.p2_r1 | h.p2_g1 | h.p2_b1 | h.p2_r2 | h.p2_g2 | h.p2_b2;
    case 3: return h.p3_r1 | h.p3_g1 | h.p3_b1 | h.p3_r2 | h.p3_g2 | h.p3_b2;
    case 4: return h.p4_r1 | h.p4_g1 | h.p4_b1 | h.p4_r2 | h.p4_g2 | h.p4_b2;
    case 5: return h.p5_r1 | h.p5_g1 | h.p5_b1 | h.p5_r2 | h.p5_g2 | h.p5_b2;
    default: return 0;
  }
}

// The colour pins of the first `parallel` chains.
gpio_bits_t ColourBits(const HardwareMapping &h, int parallel) {
  gpio_bits_t bits = 0;
  for (int chain = 0; chain < std::min(parallel, 6); ++chain) {
    bits |= ChainColourBits(h, chain);
  }
  return bits;
}

// Shifts one configuration register of the driver chips: the 16-character
// pattern along the whole chain, strobe high for its last `latch_clocks`.
void WriteChipRegister(GPIO *io, const HardwareMapping &h, int columns,
                       const char *pattern, int latch_clocks,
                       gpio_bits_t bits_on, gpio_bits_t bits_off) {
  const gpio_bits_t mask = bits_on | h.strobe;
  for (int i = 0; i < columns; ++i) {
    gpio_bits_t value = pattern[i % 16] == '0' ? bits_off : bits_on;
    if (i >= columns - latch_clocks) value |= h.strobe;
    io->WriteMaskedBits(value, mask);
    io->SetBits(h.clock);
    io->ClearBits(h.clock);
  }
  io->ClearBits(h.strobe);
}

void InitFM6126(GPIO *io, const HardwareMapping &h, int columns) {
  // Address line A stays high throughout.
  const gpio_bits_t bits_on = ColourBits(h, 6) | h.a;
  const gpio_bits_t bits_off = h.a;
  io->ClearBits(h.clock | h.strobe);
  WriteChipRegister(io, h, columns, "0111111111111111", 11, bits_on, bits_off);
  WriteChipRegister(io, h, columns, "0000000001000000", 12, bits_on, bits_off);
}

void InitFM6127(GPIO *io, const HardwareMapping &h, int columns) {
  const gpio_bits_t bits_on = ChainColourBits(h, 0);
  io->ClearBits(h.clock | h.strobe);
  WriteChipRegister(io, h, columns, "1111111111001110", 11, bits_on, 0);
  WriteChipRegister(io, h, columns, "1110000001100010", 12, bits_on, 0);
  WriteChipRegister(io, h, columns, "0101111100000000", 10, bits_on, 0);
}
}  // namespace

void Framebuffer::SetOutputForTesting(RowAddressSetter *row_setter,
                                      PinPulser *pulser) {
  if (output_made_by_init_gpio) {
    delete row_setter_;
    delete sOutputEnablePulser;
    output_made_by_init_gpio = false;
  }
  row_setter_ = row_setter;
  sShiftingRowSetter =
      dynamic_cast<const ABCShiftRegisterRowAddressSetter *>(row_setter);
  sOutputEnablePulser = pulser;
}

void Framebuffer::InitGPIO(GPIO *io, int rows, int parallel,
                           bool allow_hardware_pulsing,
                           int pwm_lsb_nanoseconds, int dither_bits,
                           int row_address_type) {
  // Once per process: later matrices share the first one's set-up.
  if (sOutputEnablePulser != NULL) return;

  const HardwareMapping &h = *hardware_mapping_;
  gpio_bits_t all_used_bits =
      h.output_enable | h.clock | h.strobe | ColourBits(h, parallel);

  row_setter_ = CreateRowAddressSetter(row_address_type, rows / 2, h);
  sShiftingRowSetter =
      dynamic_cast<const ABCShiftRegisterRowAddressSetter *>(row_setter_);
  all_used_bits |= row_setter_->need_bits();

  const bool is_some_adafruit_hat = strncmp(h.name, "adafruit-hat", 12) == 0;
  const gpio_bits_t result =
      io->InitOutputs(all_used_bits, is_some_adafruit_hat);
  RGBM_ASSERT(result == all_used_bits);

  // The lowest dither_bits + 1 planes share the base time, the rest double.
  std::vector<int> bitplane_timings;
  int timing_ns = pwm_lsb_nanoseconds;
  for (int b = 0; b < kBitPlanes; ++b) {
    bitplane_timings.push_back(timing_ns);
    if (b >= dither_bits) timing_ns *= 2;
  }
  sOutputEnablePulser = PinPulser::Create(io, h.output_enable,
                                          allow_hardware_pulsing,
                                          bitplane_timings);
  output_made_by_init_gpio = true;
}

Framebuffer::PanelChip Framebuffer::ChipOfPanelType(const char *panel_type) {
  if (panel_type == NULL || panel_type[0] == '\0') return kNoChip;
  if (strncasecmp(panel_type, "fm6126", 6) == 0) return kFM6126Chip;
  if (strncasecmp(panel_type, "fm6127", 6) == 0) return kFM6127Chip;
  fprintf(stderr, "Unknown panel type '%s'; typo ?\n", panel_type);
  return kUnknownChip;
}

void Framebuffer::InitializePanels(GPIO *io, const char *panel_type,
                                   int columns) {
  switch (ChipOfPanelType(panel_type)) {
    case kFM6126Chip:
      InitFM6126(io, *hardware_mapping_, columns);
      break;
    case kFM6127Chip:
      InitFM6127(io, *hardware_mapping_, columns);
      break;
    case kNoChip:
    case kUnknownChip:
      break;
  }
}

namespace {
// The pins as the output loop drives them at a slowdown fixed at compile
// time: each store issued 1 + kSlowdown times, unrolled. Observed (the
// emulated board, a watcher), every store is seen; else they are plain
// volatile stores. Both kinds run the same code but for that one line, so
// the tests on the emulated board check what a real board runs.
template <int kSlowdown, bool kObserved>
class SlowdownPins {
 public:
  explicit SlowdownPins(const GPIO &io)
      : set_(io.set_register()), clear_(io.clear_register()),
        registers_{clear_, set_} {}
  void SetBits(gpio_bits_t value) {
    if (value) Store(set_, value);
  }
  void ClearBits(gpio_bits_t value) {
    if (value) Store(clear_, value);
  }
  void ClearBitsNeverEmpty(gpio_bits_t value) { Store(clear_, value); }
  // The register is picked by an index, not a branch: the row address
  // shift sets one bit among clears, at a place that moves every row.
  void SetOrClearBits(bool set, gpio_bits_t value) {
    if (value) Store(registers_[set], value);
  }

 private:
  static void Store(volatile uint32_t *reg, gpio_bits_t value) {
    if (kObserved) {
      ObservedRepeatedStore(reg, value, kSlowdown);
    } else {
      StoreRegisterUnobserved<kSlowdown>(reg, value);
    }
  }

  volatile uint32_t *const set_;
  volatile uint32_t *const clear_;
  volatile uint32_t *const registers_[2];
};
}  // namespace

// One test of the observation flag per refresh.
template <int kSlowdown>
void Framebuffer::DumpAtSlowdown(GPIO *io, int pwm_low_bit) {
  if (RegistersObserved()) {
    DumpPlanes(SlowdownPins<kSlowdown, true>(*io), io, pwm_low_bit);
  } else {
    DumpPlanes(SlowdownPins<kSlowdown, false>(*io), io, pwm_low_bit);
  }
}

void Framebuffer::DumpToMatrix(GPIO *io, int pwm_low_bit) {
  switch (io->slowdown()) {
    case 0: return DumpAtSlowdown<0>(io, pwm_low_bit);
    case 1: return DumpAtSlowdown<1>(io, pwm_low_bit);
    case 2: return DumpAtSlowdown<2>(io, pwm_low_bit);
    case 3: return DumpAtSlowdown<3>(io, pwm_low_bit);
    case 4: return DumpAtSlowdown<4>(io, pwm_low_bit);
    case 5: return DumpAtSlowdown<5>(io, pwm_low_bit);
    default: return DumpPlanes(io->OutputCopy(), io, pwm_low_bit);
  }
}

template <class Pins>
void Framebuffer::DumpPlanes(Pins out, GPIO *io, int pwm_low_bit) {
  const HardwareMapping &h = *hardware_mapping_;
  const gpio_bits_t colours = ColourBits(h, parallel_);
  const gpio_bits_t clock = h.clock;
  const gpio_bits_t color_clk_mask = colours | clock;
  const gpio_bits_t strobe = h.strobe;
  const int start_bit = std::max(pwm_low_bit, kBitPlanes - pwm_bits_);
  // The frame's members as locals: the compiler must assume that a store
  // to a register could change a member, and would read it again.
  const int double_rows = double_rows_;
  const int even_rows = (double_rows + 1) / 2;
  const bool interlaced = scan_mode_ == 1;
  const size_t columns = columns_;
  const gpio_bits_t *const buffer = bitplane_buffer_;
  RowAddressSetter *const row_setter = row_setter_;
  const ABCShiftRegisterRowAddressSetter *const abc_setter = sShiftingRowSetter;
  PinPulser *const pulser = sOutputEnablePulser;

  auto double_row = [interlaced, even_rows](int row_loop) {
    if (!interlaced) return row_loop;
    // Interlaced: even rows first, then odd ones.
    return row_loop < even_rows ? 2 * row_loop
                                : 2 * (row_loop - even_rows) + 1;
  };
  // The words of a double row's planes shown, contiguous in the buffer.
  auto shown_words = [buffer, columns, start_bit](int d_row) {
    return buffer +
           (static_cast<size_t>(d_row) * kBitPlanes + start_bit) * columns;
  };
  const size_t shown_bytes = static_cast<size_t>(kBitPlanes - start_bit) *
                             columns * sizeof(gpio_bits_t);

  // The columns of one plane: the colours, then the clock. A column whose
  // colours are all off skips the store to the set register, so the lit
  // and the dark columns run in loops of their own: one branch back per
  // column either way, and a branch out only where the picture changes.
  // Each clear holds the clock (every mapping has a clock pin, never one of
  // the colours), so it is never empty: a lit column's is the colours not
  // lit and the clock, a dark one's always the same.
  auto shift_columns = [&out, colours, color_clk_mask, clock](
                           const gpio_bits_t *word, const gpio_bits_t *end) {
    while (word != end) {
      for (; word != end; ++word) {
        const gpio_bits_t lit = *word & colours;
        if (!lit) break;
        out.ClearBitsNeverEmpty(lit ^ color_clk_mask);
        out.SetBits(lit);
        out.SetBits(clock);
      }
      for (; word != end; ++word) {
        if (*word & colours) break;
        out.ClearBitsNeverEmpty(color_clk_mask);
        out.SetBits(clock);
      }
    }
  };

  for (int row_loop = 0; row_loop < double_rows; ++row_loop) {
    const int d_row = double_row(row_loop);
    if (row_loop + 1 < double_rows) {
      // The next double row's words are fetched while this one shifts: with
      // few planes the rows lie far apart, beyond the hardware's guess.
      const char *next =
          reinterpret_cast<const char *>(shown_words(double_row(row_loop + 1)));
      for (size_t offset = 0; offset < shown_bytes; offset += 64) {
        __builtin_prefetch(next + offset);
      }
    }
    const gpio_bits_t *row_data = shown_words(d_row);
    for (int b = start_bit; b < kBitPlanes; ++b, row_data += columns) {
      // Shifting overlaps with the previous plane's light.
      shift_columns(row_data, row_data + columns);
      out.ClearBits(color_clk_mask);

      pulser->WaitPulseFinished();
      if (abc_setter) {
        abc_setter->Shift(out, d_row);
      } else {
        row_setter->SetRowAddress(io, d_row);
      }
      out.SetBits(strobe);
      out.ClearBits(strobe);
      pulser->SendPulse(b);
    }
  }
}

}  // namespace internal
}  // namespace rgb_matrix
