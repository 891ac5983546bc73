/*
 * Selects the lit double row on the panel's address lines through one of five schemes, created by
 * CreateRowAddressSetter. Where a scheme uses pin masks or tables, its constructor derives them
 * from the hardware mapping, so that a row change needs only stores. Four of the schemes skip a
 * call that repeats the last row, which requires that nothing else alters their pins or the
 * panel's row state in between; type 3 shifts on every call. A last row of -1 matches no valid
 * row, so the first call does store.
 */
#include "row-address-setter.h"

#include "fatal-assert.h"
#include "gpio.h"

namespace rgb_matrix {
namespace internal {

DirectRowAddressSetter::DirectRowAddressSetter(int double_rows,
                                               const HardwareMapping &h)
    : row_mask_(0), last_row_(-1) {
  RGBM_ASSERT(double_rows <= 32);
  // Claims only the lines that the row count needs: 16 double rows take A to D and leave E free
  // for other use.
  row_mask_ = h.a;
  if (double_rows > 2) row_mask_ |= h.b;
  if (double_rows > 4) row_mask_ |= h.c;
  if (double_rows > 8) row_mask_ |= h.d;
  if (double_rows > 16) row_mask_ |= h.e;
  for (int i = 0; i < 32; ++i) {
    gpio_bits_t row_address = 0;
    // Row 5 is binary 101 and raises A and C. Entries from double_rows on stay 0, so the table is
    // defined for all 32 indexes.
    if (i < double_rows) {
      row_address |= (i & 0x01) ? h.a : 0;
      row_address |= (i & 0x02) ? h.b : 0;
      row_address |= (i & 0x04) ? h.c : 0;
      row_address |= (i & 0x08) ? h.d : 0;
      row_address |= (i & 0x10) ? h.e : 0;
    }
    row_lookup_[i] = row_address;
  }
}

void DirectRowAddressSetter::SetRowAddress(GPIO *io, int row) {
  if (row == last_row_) return;
  io->WriteMaskedBits(row_lookup_[row], row_mask_);
  last_row_ = row;
}

void ShiftRegisterRowAddressSetter::SetRowAddress(GPIO *io, int row) {
  if (row == last_row_) return;
  for (int activate = 0; activate < double_rows_; ++activate) {
    io->ClearBits(clock_);
    // The bit for the highest row goes in first and the one for row 0 last: with 4 double rows,
    // row 1 is the low bit at step 2.
    if (activate == double_rows_ - 1 - row) {
      io->ClearBits(data_);
    } else {
      io->SetBits(data_);
    }
    io->SetBits(clock_);
  }
  io->ClearBits(clock_);
  io->SetBits(clock_);
  last_row_ = row;
}

DirectABCDLineRowAddressSetter::DirectABCDLineRowAddressSetter(
    int /*double_rows*/, const HardwareMapping &h)
    : row_mask_(h.a | h.b | h.c | h.d), last_row_(-1) {
  // Each entry raises three lines and leaves out the one that selects the row: entry 1 lacks B.
  row_lines_[0] = h.b | h.c | h.d;
  row_lines_[1] = h.a | h.c | h.d;
  row_lines_[2] = h.a | h.b | h.d;
  row_lines_[3] = h.a | h.b | h.c;
}

void DirectABCDLineRowAddressSetter::SetRowAddress(GPIO *io, int row) {
  if (row == last_row_) return;
  // The remainder keeps the index within the four entries: row 5 uses entry 1.
  io->WriteMaskedBits(row_lines_[row % 4], row_mask_);
  last_row_ = row;
}

void ABCShiftRegisterRowAddressSetter::SetRowAddress(GPIO *io, int row) {
  GPIO out = io->OutputCopy();  // Called for every plane: kept lean.
  Shift(out, row);
  last_row_ = row;
}

SM5266RowAddressSetter::SM5266RowAddressSetter(int double_rows,
                                               const HardwareMapping &h)
    : row_mask_(h.a | h.b | h.c),
      last_row_(-1),
      bk_(h.c),
      din_(h.b),
      dck_(h.a) {
  RGBM_ASSERT(double_rows <= 32);
  // The shifted bits tell eight rows apart, so D is needed only above 8 double rows and E only
  // above 16.
  if (double_rows > 8) row_mask_ |= h.d;
  if (double_rows > 16) row_mask_ |= h.e;
  for (int i = 0; i < 32; ++i) {
    gpio_bits_t row_address = 0;
    if (i < double_rows) {
      row_address |= (i & 0x08) ? h.d : 0;
      row_address |= (i & 0x10) ? h.e : 0;
    }
    row_lookup_[i] = row_address;
  }
}

void SM5266RowAddressSetter::SetRowAddress(GPIO *io, int row) {
  if (row == last_row_) return;
  // The blank line stays high until all eight bits are in.
  io->SetBits(bk_);
  for (int r = 7; r >= 0; --r) {
    // Row 10 has remainder 2, so data is high at r = 2 only; its D line comes from row_lookup_.
    if (r == row % 8) {
      io->SetBits(din_);
    } else {
      io->ClearBits(din_);
    }
    io->SetBits(dck_);
    io->SetBits(dck_);  // Twice: a longer clock high time for the driver.
    io->ClearBits(dck_);
  }
  io->ClearBits(bk_);
  last_row_ = row;
  // The mask also covers A, B and C, which are 0 in the table, so this store has to follow the
  // shifting.
  io->WriteMaskedBits(row_lookup_[row], row_mask_);
}

// The setter is allocated with new and belongs to the caller.
RowAddressSetter *CreateRowAddressSetter(int row_address_type, int double_rows,
                                         const HardwareMapping &h) {
  switch (row_address_type) {
    case 0: return new DirectRowAddressSetter(double_rows, h);
    case 1: return new ShiftRegisterRowAddressSetter(double_rows, h);
    case 2: return new DirectABCDLineRowAddressSetter(double_rows, h);
    case 3: return new ABCShiftRegisterRowAddressSetter(double_rows, h);
    case 4: return new SM5266RowAddressSetter(double_rows, h);
    default: RGBM_ASSERT(0); return NULL;
  }
}

}  // namespace internal
}  // namespace rgb_matrix
