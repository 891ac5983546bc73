/*
 * Works out what an LED matrix would show from the levels on its GPIO pins. PinsChanged acts as
 * the panel's shift registers, latches, row drivers and output enable, while Integrate adds the
 * time each LED was lit to the buffer of the current refresh. EndRefresh marks the border between
 * refreshes; Finalize closes a buffer and moves to the next in a ring. Light sums finished buffers
 * and Picture turns the newest into sRGB bytes. Attach comes before the first PinsChanged, to take
 * over levels and time.
 */
#include "emulator/virtual-panel.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <chrono>

#include "srgb.h"

namespace rgb_matrix {
namespace internal {
namespace emulator {

namespace {
constexpr int kFirstRegisterClocks = 10;

uint64_t Mask(int bits) {
  return bits >= 64 ? ~0ull : (1ull << bits) - 1;
}

}  // namespace

VirtualPanel::VirtualPanel(const PanelWiring &wiring)
    : wiring_(wiring),
      double_rows_(wiring.rows / 2),
      chips_per_line_((wiring.columns + 15) / 16),
      shift_(wiring.columns, 0),
      latched_(wiring.columns, 0) {
  const HardwareMapping &h = wiring_.mapping;
  // The index counts on six colour fields per chain lying in a row: three for the upper half, then
  // three for the lower. With 32 rows, chain 1 and i = 4 give y = 32 + 16 = 48 and channel 1.
  const gpio_bits_t *chain_fields = &h.p0_r1;
  for (int chain = 0; chain < wiring_.parallel && chain < 6; ++chain) {
    for (int i = 0; i < 6; ++i) {
      const int y = chain * wiring_.rows + (i < 3 ? 0 : double_rows_);
      lines_.push_back({chain_fields[chain * 6 + i], y, i % 3});
      pins_ |= chain_fields[chain * 6 + i];
    }
  }
  const int n = double_rows_;
  switch (wiring_.row_address_type) {
    case 0:
      row_lines_ = h.a | (n > 2 ? h.b : 0) | (n > 4 ? h.c : 0) |
                   (n > 8 ? h.d : 0) | (n > 16 ? h.e : 0);
      break;
    case 1: row_lines_ = h.a | h.b; row_shift_ = Mask(n + 1); break;
    case 2: row_lines_ = h.a | h.b | h.c | h.d; break;
    case 3: row_lines_ = h.a | h.c; break;
    default:
      row_lines_ = h.a | h.b | h.c | (n > 8 ? h.d : 0) | (n > 16 ? h.e : 0);
      break;
  }
  pins_ |= h.output_enable | h.clock | h.strobe | row_lines_;

  const size_t chips = lines_.size() * chips_per_line_;
  registers_.assign(chips * kRegisters, 0);
  written_.assign(chips * kRegisters, 0);
  all_chips_on_ = wiring_.chip == PanelChip::kPlain;
  chip_on_.assign(chips, all_chips_on_ ? 1 : 0);
  const size_t pixels = static_cast<size_t>(width()) * height() * 3;
  for (auto &buffer : buffers_) buffer.assign(pixels, 0);
}

void VirtualPanel::Attach(uint64_t now, gpio_bits_t levels) {
  const HardwareMapping &h = wiring_.mapping;
  strobe_high_ = Level(levels, h.strobe);
  lit_ = !Level(levels, h.output_enable);
  rows_lit_ = SelectedRows(levels);
  lit_since_ = now;
}

bool VirtualPanel::IsRegisterCommand(int latch_clocks) const {
  switch (wiring_.chip) {
    case PanelChip::kFM6126A: return latch_clocks == 11 || latch_clocks == 12;
    case PanelChip::kFM6127:
      return latch_clocks >= 10 && latch_clocks <= 12;
    default: return false;
  }
}

void VirtualPanel::PinsChanged(uint64_t now, gpio_bits_t before,
                               gpio_bits_t after) {
  const HardwareMapping &h = wiring_.mapping;
  const gpio_bits_t changed = before ^ after;
  // The time since the last change belongs to the old rows, latched data and output state, so it
  // is added up before any of them changes. Clock edges alone move only shift_, which gives no
  // light.
  if (changed & (h.output_enable | h.strobe | row_lines_)) Integrate(now);

  if ((changed & h.clock) && Level(after, h.clock)) {
    shift_[shift_pos_] = after;
    if (++shift_pos_ == wiring_.columns) shift_pos_ = 0;
    // The count at the strobe's falling edge tells a register write from a plain latch. A clock in
    // the same change as that edge still counts, since strobe_high_ is updated further down.
    if (strobe_high_) ++latch_clocks_;
  }
  if (changed & h.strobe) {
    strobe_high_ = Level(after, h.strobe);
    if (strobe_high_) {
      latch_clocks_ = 0;
    } else if (IsRegisterCommand(latch_clocks_)) {
      WriteRegisters(latch_clocks_);
    } else {
      Latch();
    }
  }
  if (changed & row_lines_) {
    const HardwareMapping &m = wiring_.mapping;
    if ((changed & m.a) && Level(after, m.a)) ShiftRowRegister(after);
    rows_lit_ = SelectedRows(after);
  }
  if (changed & h.output_enable) {
    const bool lit = !Level(after, h.output_enable);
    if (lit && !lit_) ++pulses_;
    lit_ = lit;
    // A refresh that ended while its last pulse was still on is closed here, with the whole pulse
    // in it.
    if (!lit_ && boundary_pending_) Finalize();
  }
}

// Rising edge on line A, the shift clock of schemes 1, 3 and 4.
void VirtualPanel::ShiftRowRegister(gpio_bits_t levels) {
  const HardwareMapping &h = wiring_.mapping;
  const int n = double_rows_;
  switch (wiring_.row_address_type) {
    case 1:  // Data on B; the stage after the selected row's is low.
      row_shift_ = ((row_shift_ << 1) | Level(levels, h.b)) & Mask(n + 1);
      break;
    case 3:  // Data on C; the selected row's stage is high.
      row_shift_ = ((row_shift_ << 1) | Level(levels, h.c)) & Mask(n);
      break;
    case 4:  // SM5266: data on B, eight outputs.
      row_shift_ = ((row_shift_ << 1) | Level(levels, h.b)) & 0xff;
      break;
    default: break;
  }
}

uint32_t VirtualPanel::SelectedRows(gpio_bits_t levels) const {
  const HardwareMapping &h = wiring_.mapping;
  const int n = double_rows_;
  uint64_t rows = 0;
  switch (wiring_.row_address_type) {
    case 0: {
      const int address = Level(levels, h.a) | (n > 2 && Level(levels, h.b)) << 1 |
                          (n > 4 && Level(levels, h.c)) << 2 |
                          (n > 8 && Level(levels, h.d)) << 3 |
                          (n > 16 && Level(levels, h.e)) << 4;
      if (address < n) rows = 1ull << address;
      break;
    }
    // Stage r + 1 low selects row r, so a 0 shifted in lights row 0 one clock later, not at once.
    // The complement also sets bits above the rows, which the mask at the end drops.
    case 1: rows = ~(row_shift_ >> 1); break;
    case 2: {  // One select line per row, active low; rows 4 apart share one.
      const gpio_bits_t line[4] = {h.a, h.b, h.c, h.d};
      for (int d = 0; d < n; ++d) {
        if (!Level(levels, line[d % 4])) rows |= 1ull << d;
      }
      break;
    }
    case 3: rows = row_shift_; break;
    default: {
      if (Level(levels, h.c)) break;  // Blank.
      const int base = (n > 8 && Level(levels, h.d) ? 8 : 0) +
                       (n > 16 && Level(levels, h.e) ? 16 : 0);
      rows = (row_shift_ & 0xff) << base;
      break;
    }
  }
  return static_cast<uint32_t>(rows & Mask(n));
}

void VirtualPanel::Integrate(uint64_t now) {
  const uint64_t dt = now - lit_since_;
  lit_since_ = now;
  if (!lit_ || dt == 0) return;
  // Counts lit time even with no row selected; Light scales by it.
  full_ += dt;
  if (!rows_lit_) return;
  uint64_t *light = buffers_[accum_].data();
  const int w = wiring_.columns;
  for (size_t l = 0; l < lines_.size(); ++l) {
    const Line &line = lines_[l];
    const uint8_t *on = &chip_on_[l * chips_per_line_];
    // Takes the lit rows from the lowest set bit up. With 16 double rows, bit 3 lights y 3 through
    // a line of chain 0's upper half and y 19 through one of its lower half.
    for (uint32_t rows = rows_lit_; rows; rows &= rows - 1) {
      const int y = line.y_offset + __builtin_ctz(rows);
      uint64_t *row_light = light + static_cast<size_t>(y) * w * 3 + line.channel;
      for (int c = 0; c < w; ++c) {
        if ((latched_[c] & line.pin) && (all_chips_on_ || on[c / 16]))
          row_light[c * 3] += dt;
      }
    }
  }
}

// shift_ is a ring and shift_pos_ its oldest entry, so the first of the last w clocks becomes
// column 0.
void VirtualPanel::Latch() {
  const int w = wiring_.columns;
  for (int c = 0, i = shift_pos_; c < w; ++c) {
    latched_[c] = shift_[i];
    if (++i == w) i = 0;
  }
}

// Stores the shifted bits in one register of each chip; latched_ stays as it was. The first of a
// chip's 16 columns becomes bit 15, the last bit 0, and columns past the panel's edge read as 0.
// 11 latch clocks write register 1.
void VirtualPanel::WriteRegisters(int latch_clocks) {
  const int reg = latch_clocks - kFirstRegisterClocks;
  const int w = wiring_.columns;
  for (size_t l = 0; l < lines_.size(); ++l) {
    for (int chip = 0; chip < chips_per_line_; ++chip) {
      uint16_t value = 0;
      for (int k = 0; k < 16; ++k) {
        const int column = chip * 16 + k;
        if (column < w && (shift_[(shift_pos_ + column) % w] & lines_[l].pin))
          value |= 1u << (15 - k);
      }
      const size_t c = l * chips_per_line_ + chip;
      registers_[c * kRegisters + reg] = value;
      written_[c * kRegisters + reg] = 1;
      // The chip lights its outputs once it holds every register it has.
      bool all = true;
      for (int r = 0; r < kRegisters; ++r) {
        if (IsRegisterCommand(r + kFirstRegisterClocks) &&
            !written_[c * kRegisters + r])
          all = false;
      }
      chip_on_[c] = all;
    }
  }
}

// A pulse still on at the border belongs to the old refresh, so closing waits until it goes off.
// If it is still on at the next border, that older refresh is closed first.
void VirtualPanel::EndRefresh(uint64_t now) {
  if (boundary_pending_) {
    Integrate(now);
    Finalize();
  }
  if (lit_) {
    boundary_pending_ = true;
  } else {
    Finalize();
  }
}

// The refresh in hand counts as whole if it has at least as many pulses as the one before: after a
// refresh of 88 pulses, 88 are enough and 40 are not.
void VirtualPanel::CompleteLastRefresh(uint64_t now) {
  Integrate(now);
  if (boundary_pending_ || (pulses_ > 0 && pulses_ >= last_pulses_)) Finalize();
}

void VirtualPanel::Finalize() {
  boundary_pending_ = false;
  {
    // Light never reads slot accum_, so only the move to the next slot needs the lock; adding
    // light and clearing the new slot go on without it.
    std::lock_guard<std::mutex> l(picture_mutex_);
    full_of_[accum_] = full_;
    accum_ = (accum_ + 1) % (kKeptRefreshes + 1);
    ++completed_;
  }
  refreshed_.notify_all();
  if (completed_ == kDarkHintRefreshes) HintIfNeverInitialised();
  std::vector<uint64_t> &next = buffers_[accum_];
  memset(next.data(), 0, next.size() * sizeof(next[0]));
  last_pulses_ = pulses_;
  pulses_ = 0;
  full_ = 0;
}

// A real FM6126A or FM6127 panel is dark until its chips are configured;
// so is this one, and it says why.
void VirtualPanel::HintIfNeverInitialised() {
  if (all_chips_on_ ||
      std::find(chip_on_.begin(), chip_on_.end(), 1) != chip_on_.end()) {
    return;
  }
  const char *chip = wiring_.chip == PanelChip::kFM6127 ? "FM6127" : "FM6126A";
  fprintf(stderr,
          "Emulated panel: its %s driver chips are not initialised after %d "
          "refreshes, so it stays dark as a real one would; set the panel "
          "type (--led-panel-type=%s)\n",
          chip, static_cast<int>(kDarkHintRefreshes), chip);
}

uint64_t VirtualPanel::CompletedRefreshes() {
  std::lock_guard<std::mutex> l(picture_mutex_);
  return completed_;
}

bool VirtualPanel::WaitForRefreshes(uint64_t after, int timeout_ms) {
  std::unique_lock<std::mutex> l(picture_mutex_);
  return refreshed_.wait_for(l, std::chrono::milliseconds(timeout_ms),
                             [&]() { return completed_ > after; });
}

PanelLight VirtualPanel::Light(int refreshes) {
  PanelLight result;
  result.width = width();
  result.height = height();
  std::lock_guard<std::mutex> l(picture_mutex_);
  refreshes = std::min<int>({refreshes, kKeptRefreshes,
                             static_cast<int>(completed_)});
  result.refreshes = std::max(refreshes, 0);
  result.light.assign(buffers_[0].size(), 0);
  uint64_t full = 0;
  for (int k = 1; k <= result.refreshes; ++k) {
    // Steps back from the slot in progress; adding the ring size keeps the index from going
    // negative. If kKeptRefreshes were 3 and accum_ 0, k = 1 would read slot 3.
    const int slot = (accum_ + kKeptRefreshes + 1 - k) % (kKeptRefreshes + 1);
    full += full_of_[slot];
    const std::vector<uint64_t> &b = buffers_[slot];
    for (size_t i = 0; i < b.size(); ++i) result.light[i] += b[i];
  }
  // Rows take turns, so full light is one row's share of the lit time: with 16 double rows,
  // 1,600,000 ns give 100,000, and an LED lit for 50,000 is at 0.5.
  result.full = static_cast<double>(full) / double_rows_;
  return result;
}

std::vector<uint8_t> VirtualPanel::Picture() {
  const PanelLight light = Light(1);
  std::vector<uint8_t> rgb(light.light.size(), 0);
  // No finished refresh, or one without lit time, gives black instead of a division by zero.
  if (light.full <= 0) return rgb;
  for (size_t i = 0; i < rgb.size(); ++i) {
    rgb[i] = EncodeSrgb(light.light[i] / light.full);
  }
  return rgb;
}

bool VirtualPanel::ChipRegister(int line, int chip, int latch_clocks,
                                uint16_t *value) {
  const int reg = latch_clocks - kFirstRegisterClocks;
  if (line < 0 || line >= static_cast<int>(lines_.size()) || chip < 0 ||
      chip >= chips_per_line_ || reg < 0 || reg >= kRegisters)
    return false;
  const size_t i = (line * chips_per_line_ + chip) * kRegisters + reg;
  if (!written_[i]) return false;
  *value = registers_[i];
  return true;
}

}  // namespace emulator
}  // namespace internal
}  // namespace rgb_matrix
