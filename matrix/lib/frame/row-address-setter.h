// The row address schemes: how a panel is told which double row is lit.
#ifndef RGBMATRIX_ROW_ADDRESS_SETTER_H
#define RGBMATRIX_ROW_ADDRESS_SETTER_H

#include "gpio-bits.h"
#include "hardware-mapping.h"

namespace rgb_matrix {
class GPIO;

namespace internal {

class RowAddressSetter {
 public:
  virtual ~RowAddressSetter() {}
  // The GPIO bits this scheme drives.
  virtual gpio_bits_t need_bits() const = 0;
  // Selects double row `row` (0 .. double rows - 1).
  virtual void SetRowAddress(GPIO *io, int row) = 0;
};

// Type 0: the row number in binary on the lines A to E.
class DirectRowAddressSetter : public RowAddressSetter {
 public:
  DirectRowAddressSetter(int double_rows, const HardwareMapping &h);
  gpio_bits_t need_bits() const override { return row_mask_; }
  void SetRowAddress(GPIO *io, int row) override;

 private:
  gpio_bits_t row_mask_;
  gpio_bits_t row_lookup_[32];
  int last_row_;
};

// Types 1 and 3: a shift register clocked by `clock` with input `data`,
// one bit per double row.
class ClockedRowAddressSetter : public RowAddressSetter {
 public:
  gpio_bits_t need_bits() const override { return row_mask_; }

 protected:
  ClockedRowAddressSetter(int double_rows, gpio_bits_t clock,
                          gpio_bits_t data)
      : double_rows_(double_rows),
        row_mask_(clock | data),
        clock_(clock),
        data_(data),
        last_row_(-1) {}

  const int double_rows_;
  const gpio_bits_t row_mask_;
  const gpio_bits_t clock_;
  const gpio_bits_t data_;
  int last_row_;
};

// Type 1: A clocks a shift register, B is its data; the row's bit is low.
class ShiftRegisterRowAddressSetter : public ClockedRowAddressSetter {
 public:
  ShiftRegisterRowAddressSetter(int double_rows, const HardwareMapping &h)
      : ClockedRowAddressSetter(double_rows, h.a, h.b) {}
  void SetRowAddress(GPIO *io, int row) override;
};

// Type 2: one active-low select line per row on A to D.
class DirectABCDLineRowAddressSetter : public RowAddressSetter {
 public:
  DirectABCDLineRowAddressSetter(int double_rows, const HardwareMapping &h);
  gpio_bits_t need_bits() const override { return row_mask_; }
  void SetRowAddress(GPIO *io, int row) override;

 private:
  gpio_bits_t row_lines_[4];
  gpio_bits_t row_mask_;
  int last_row_;
};

// Type 3: A clocks a shift register, C is its data; the row's bit is high.
// Shifts the whole register on every call, a repeated row too: its state is
// never assumed. The refresh loop calls Shift on its own pins (see
// framebuffer-output.cc), as this is the one scheme that stores on every plane.
class ABCShiftRegisterRowAddressSetter : public ClockedRowAddressSetter {
 public:
  ABCShiftRegisterRowAddressSetter(int double_rows, const HardwareMapping &h)
      : ClockedRowAddressSetter(double_rows, h.a, h.c) {}
  void SetRowAddress(GPIO *io, int row) override;

  // The stores of SetRowAddress on `out`: a GPIO, or anything with its
  // SetBits and ClearBits.
  template <class Pins>
  void Shift(Pins &out, int row) const {
    // Copies: the stores could alias the members, which would be read again
    // after every one.
    const gpio_bits_t clock = clock_, data = data_;
    const int double_rows = double_rows_;
    const int selected = double_rows - 1 - row;
    for (int activate = 0; activate < double_rows; ++activate) {
      out.ClearBits(clock);
      out.SetOrClearBits(activate == selected, data);
      out.SetBits(clock);
    }
    out.SetBits(clock);
    out.ClearBits(clock);
  }
};

// Type 4: C, B, A drive an SM5266 row driver (blank, data, clock); D and E
// are direct address bits.
class SM5266RowAddressSetter : public RowAddressSetter {
 public:
  SM5266RowAddressSetter(int double_rows, const HardwareMapping &h);
  gpio_bits_t need_bits() const override { return row_mask_; }
  void SetRowAddress(GPIO *io, int row) override;

 private:
  gpio_bits_t row_mask_;
  int last_row_;
  const gpio_bits_t bk_;
  const gpio_bits_t din_;
  const gpio_bits_t dck_;
  gpio_bits_t row_lookup_[32];
};

// The setter of `row_address_type` (0..4); any other type is fatal.
RowAddressSetter *CreateRowAddressSetter(int row_address_type, int double_rows,
                                         const HardwareMapping &h);

}  // namespace internal
}  // namespace rgb_matrix

#endif  // RGBMATRIX_ROW_ADDRESS_SETTER_H
