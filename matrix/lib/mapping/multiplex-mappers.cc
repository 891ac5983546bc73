// The numbered list of panel scan wirings and the geometry they share.
#include <stdio.h>

#include <string>

#include "multiplex-mappers-internal.h"

namespace rgb_matrix {
namespace internal {

// Translates a pixel of the picture the user sees into the column and row where a multiplexed
// panel's wiring expects it on the chain. EditColsRows has to run first, because it records the
// panel size by which MapVisibleToMatrix splits the canvas; the wiring classes then place the
// pixel inside one panel and the base adds that panel's offset. The recorded size lives in mutable
// fields of instances shared through one process-wide list, so a second panel size overwrites the
// first. The position in that list is the number by which a wiring is chosen.
MultiplexMapperBase::MultiplexMapperBase(const char *name, int stretch_factor)
    : name_(name),
      panel_stretch_factor_(stretch_factor),
      panel_cols_(0),
      panel_rows_(0) {}

void MultiplexMapperBase::EditColsRows(int *cols, int *rows) const {
  // The visible size must be saved before both values are changed in place. With a factor of 2, a
  // 32x16 panel is recorded as such and handed back as 64x8.
  panel_rows_ = *rows;
  panel_cols_ = *cols;
  *rows /= panel_stretch_factor_;
  *cols *= panel_stretch_factor_;
}

// Undoes the stretch for the whole canvas, without needing the recorded panel size: two chained
// 32x16 panels with factor 2 are 128x8 electrically and 64x16 to the user.
bool MultiplexMapperBase::GetSizeMapping(int matrix_width, int matrix_height,
                                         int *visible_width,
                                         int *visible_height) const {
  *visible_width = matrix_width / panel_stretch_factor_;
  *visible_height = matrix_height * panel_stretch_factor_;
  return true;
}

void MultiplexMapperBase::MapVisibleToMatrix(int matrix_width,
                                             int matrix_height, int visible_x,
                                             int visible_y, int *matrix_x,
                                             int *matrix_y) const {
  (void)matrix_width;
  (void)matrix_height;
  // Both sizes are 0 until EditColsRows has run, and the divisions below would then divide by
  // zero.
  if (panel_cols_ <= 0 || panel_rows_ <= 0) {
    // No panel size recorded yet: nothing can be placed.
    *matrix_x = -1;
    *matrix_y = -1;
    return;
  }
  // With 32x16 panels and factor 2, visible (40, 20) is (8, 4) inside panel column 1, panel row 1.
  // That panel's physical area starts at column 1 * 2 * 32 = 64 and row 16 / 2 = 8.
  const int chained_panel = visible_x / panel_cols_;
  const int parallel_panel = visible_y / panel_rows_;
  const int within_panel_x = visible_x % panel_cols_;
  const int within_panel_y = visible_y % panel_rows_;
  // A wiring may leave the row untouched, so -1 has to survive as "no row". Added to a panel
  // offset of 8 it would become 7, a valid row of the panel above; hence the sign test before the
  // offset is added.
  int new_x = -1;
  int new_y = -1;
  MapSinglePanel(within_panel_x, within_panel_y, &new_x, &new_y);
  *matrix_x = chained_panel * panel_stretch_factor_ * panel_cols_ + new_x;
  *matrix_y =
      new_y < 0
          ? -1
          : (parallel_panel * panel_rows_) / panel_stretch_factor_ + new_y;
}

namespace {

// Panels scanned in horizontal stripes of a quarter of the rows.
class StripeFamilyMapper : public MultiplexMapperBase {
 public:
  explicit StripeFamilyMapper(const char *name)
      : MultiplexMapperBase(name, 2) {}

  void MapSinglePanel(int x, int y, int *matrix_x,
                      int *matrix_y) const override {
    const int half = panel_rows_ / 2;
    const int quarter = panel_rows_ / 4;
    // Two stripes share each physical row and are told apart by column. With 16 rows, half is 8
    // and quarter 4: y = 1 (top stripe) and y = 5 (bottom stripe) both land on row 1, y = 9 on row
    // 5.
    const bool is_top_stripe = (y % half) < quarter;
    *matrix_x = MapColumn(x, is_top_stripe);
    *matrix_y = (y / half) * quarter + y % quarter;
  }

 protected:
  // Has to send the two stripes to disjoint columns within twice the panel width, because
  // MapSinglePanel gives them the same physical rows.
  virtual int MapColumn(int x, bool is_top_stripe) const = 0;
};

class StripeMultiplexMapper : public StripeFamilyMapper {
 public:
  StripeMultiplexMapper() : StripeFamilyMapper("Stripe") {}

 protected:
  int MapColumn(int x, bool is_top_stripe) const override {
    // On a 32-column panel the top stripe fills columns 32 to 63 and the bottom stripe 0 to 31.
    return is_top_stripe ? x + panel_cols_ : x;
  }
};

class FlippedStripeMultiplexMapper : public StripeFamilyMapper {
 public:
  FlippedStripeMultiplexMapper() : StripeFamilyMapper("FlippedStripe") {}

 protected:
  int MapColumn(int x, bool is_top_stripe) const override {
    return is_top_stripe ? x : x + panel_cols_;
  }
};

class CheckeredMultiplexMapper : public StripeFamilyMapper {
 public:
  CheckeredMultiplexMapper() : StripeFamilyMapper("Checkered") {}

 protected:
  int MapColumn(int x, bool is_top_check) const override {
    // Splits each stripe in two halves that interleave with the other stripe's. With 32 columns,
    // the top stripe goes to 16-31 and 48-63, the bottom one to 0-15 and 32-47.
    const bool is_left_check = x < panel_cols_ / 2;
    if (is_top_check) {
      return is_left_check ? x + panel_cols_ / 2 : x + panel_cols_;
    }
    return is_left_check ? x : x + panel_cols_ / 2;
  }
};

class SpiralMultiplexMapper : public StripeFamilyMapper {
 public:
  SpiralMultiplexMapper() : StripeFamilyMapper("Spiral") {}

 protected:
  int MapColumn(int x, bool is_top_stripe) const override {
    // Every quarter of the width gets a double-wide slot; the top stripe fills its first half
    // backwards, the bottom stripe its second half forwards. With 32 columns, x = 10 is quarter 1,
    // offset 2: 16 + 5 = 21 for the top, 16 + 10 = 26 for the bottom.
    const int quarter_width = panel_cols_ / 4;
    const int panel_quarter = x / quarter_width;
    const int offset = x % quarter_width;
    return 2 * panel_quarter * quarter_width + (is_top_stripe
                                                    ? quarter_width - 1 - offset
                                                    : quarter_width + offset);
  }
};

// Tiles of 8 x 4 in Z order; the two offsets shift even and odd tile rows.
class ZStripeMultiplexMapper : public MultiplexMapperBase {
 public:
  ZStripeMultiplexMapper(const char *name, int even_vblock_offset,
                         int odd_vblock_offset)
      : MultiplexMapperBase(name, 2),
        even_vblock_offset_(even_vblock_offset),
        odd_vblock_offset_(odd_vblock_offset) {}

  void MapSinglePanel(int x, int y, int *matrix_x,
                      int *matrix_y) const override {
    static const int kTileWidth = 8;
    static const int kTileHeight = 4;
    // Tile rows alternate, and an even one shares its physical rows with the odd one below it: y =
    // 9 and y = 13 both give row 5. The even offset changes where the jump of 8 columns happens,
    // the odd offset moves the result itself. With offsets 0 and 8, x = 9 becomes 17 in an even
    // tile row and 25 in an odd one; with 4 and 4, x = 4 becomes 12 and 8.
    const int vert_block_is_odd = (y / kTileHeight) % 2;
    const int even_vblock_shift = (1 - vert_block_is_odd) * even_vblock_offset_;
    const int odd_vblock_shift = vert_block_is_odd * odd_vblock_offset_;
    *matrix_x = x + ((x + even_vblock_shift) / kTileWidth) * kTileWidth +
                odd_vblock_shift;
    *matrix_y = (y % kTileHeight) + kTileHeight * (y / (kTileHeight * 2));
  }

 private:
  const int even_vblock_offset_;
  const int odd_vblock_offset_;
};

class InversedZStripe : public MultiplexMapperBase {
 public:
  InversedZStripe() : MultiplexMapperBase("InversedZStripe", 2) {}

  void MapSinglePanel(int x, int y, int *matrix_x,
                      int *matrix_y) const override {
    static const int kTileWidth = 8;
    static const int kTileHeight = 4;
    // Even tile rows run backwards, one tile further right.
    static const int kEvenOffset[kTileWidth] = {7, 5, 3, 1, -1, -3, -5, -7};
    const int vert_block_is_odd = (y / kTileHeight) % 2;
    *matrix_x = x + (x / kTileWidth) * kTileWidth;
    // Adding the table value to an ascending x turns the tile around: x = 0 gives 0 + 8 + 7 = 15,
    // x = 1 gives 14 and x = 7 gives 8. Odd tile rows keep columns 0 to 7 of the same slot.
    if (vert_block_is_odd == 0) {
      *matrix_x += kTileWidth + kEvenOffset[x % kTileWidth];
    }
    *matrix_y = (y % kTileHeight) + kTileHeight * (y / (kTileHeight * 2));
  }
};

class CoremanMapper : public MultiplexMapperBase {
 public:
  CoremanMapper() : MultiplexMapperBase("coreman", 2) {}

  void MapSinglePanel(int x, int y, int *matrix_x,
                      int *matrix_y) const override {
    const int half = panel_rows_ / 2;
    const int quarter = panel_rows_ / 4;
    const bool is_left_check = x < panel_cols_ / 2;
    // The row bands are fixed numbers, while half and quarter follow the panel. With 32 rows,
    // quarter is 8 and the bit test below holds for the whole band; with 16 rows quarter is 4, so
    // y = 5 sets no row and MapVisibleToMatrix reports -1.
    if (y <= 7 || (y >= 16 && y <= 23)) {
      *matrix_x = (x / (panel_cols_ / 2)) * panel_cols_ + x % (panel_cols_ / 2);
      // Only 32-row panels have a row here for every y.
      if ((y & quarter) == 0) {
        *matrix_y = (y / half) * quarter + y % quarter;
      }
    } else {
      *matrix_x = is_left_check ? x + panel_cols_ / 2 : x + panel_cols_;
      *matrix_y = (y / half) * quarter + y % quarter;
    }
  }
};

class Kaler2ScanMapper : public MultiplexMapperBase {
 public:
  Kaler2ScanMapper() : MultiplexMapperBase("Kaler2Scan", 4) {}

  void MapSinglePanel(int x, int y, int *matrix_x,
                      int *matrix_y) const override {
    // Rows 0 and 1 of every four run backwards from column 7 of a 16-column slot, the other two
    // forwards from column 8. For x = 10, y = 1 this gives 64 + 16 + 7 - 2 = 85. The fixed 64 is
    // half the stretched width of a 32-column panel.
    const int offset = (y % 4) < 2 ? -1 : 1;
    const int delta_offset = offset < 0 ? 7 : 8;
    const int delta_column = (y % 8) < 4 ? 64 : 0;
    *matrix_y = y % 2 + (y / 8) * 2;
    *matrix_x = delta_column + 16 * (x / 8) + delta_offset + (x % 8) * offset;
  }
};

class P10MapperZ : public MultiplexMapperBase {
 public:
  P10MapperZ() : MultiplexMapperBase("P10-128x4-Z", 4) {}

  void MapSinglePanel(int x, int y, int *matrix_x,
                      int *matrix_y) const override {
    // Per row of a 16-row panel: the column the row's stripe starts from and
    // the physical row; later rows have neither.
    static const int kRowStart[16] = {127, 127, 112, 112, 111, 111, 96, 96,
                                      127, 127, 112, 112, 111, 111, 96, 96};
    static const int kPhysicalRow[16] = {3, 2, 3, 2, 3, 2, 3, 2,
                                         1, 0, 1, 0, 1, 0, 1, 0};
    // Guards the two tables, which have 16 entries. For a y outside them the column is still
    // computed from 0, but the row stays untouched, which the caller takes as "not on the panel".
    const bool in_panel = y >= 0 && y < 16;
    const int y_comp = in_panel ? kRowStart[y] : 0;
    // Moving on by one tile of 8 steps the column back by 32 in both directions of travel. For y =
    // 0, x = 7 gives 120 and x = 8 gives 95; for y = 2 they give 119 and 80.
    const bool runs_backwards = in_panel && (y % 4) < 2;
    if (runs_backwards) {
      *matrix_x = y_comp - x - 24 * (x / 8);
    } else {
      *matrix_x = y_comp + x - 40 * (x / 8);
    }
    if (in_panel) *matrix_y = kPhysicalRow[y];
  }
};

class QiangLiQ8 : public MultiplexMapperBase {
 public:
  QiangLiQ8() : MultiplexMapperBase("QiangLiQ8", 2) {}

  void MapSinglePanel(int x, int y, int *matrix_x,
                      int *matrix_y) const override {
    // Both formulas run left to right; they fill alternate groups of four columns. x = 4 becomes
    // 12 in the normal bands and 8 in the reversed ones, and rows such as 3 and 8 can therefore
    // share physical row 3.
    const int column = x + (4 + 4 * (x / 4));
    const int reverse_column = x + 4 * (x / 4);
    const bool reversed = (y >= 5 && y <= 9) || (y >= 15 && y <= 19);
    *matrix_x = reversed ? reverse_column : column;
    *matrix_y = y % 5 + (y / 10) * 5;
  }
};

// The band of tiles that row y belongs to in the outdoor wirings: odd bands
// sit one tile further right.
struct VerticalBlock {
  VerticalBlock(int y, int tile_height)
      : is_odd((y / tile_height) % 2),
        is_even(1 - is_odd),
        even_shift(0),
        odd_shift(8 * is_odd) {}
  // Members are initialized in the order of these declarations, so is_odd has to stay ahead of
  // is_even and odd_shift, which are computed from it.
  const int is_odd;
  const int is_even;
  const int even_shift;
  const int odd_shift;
};

// Outdoor panels with one colour line set, in tiles of 8 x 4.
class P10Outdoor1R1G1BMultiplexBase : public MultiplexMapperBase {
 public:
  explicit P10Outdoor1R1G1BMultiplexBase(const char *name)
      : MultiplexMapperBase(name, 2) {}

  void MapSinglePanel(int x, int y, int *matrix_x,
                      int *matrix_y) const override {
    static const int kTileHeight = 4;
    const VerticalBlock block(y, kTileHeight);
    // The row is written after MapPanel returns, so the column variants need not set matrix_y, and
    // a value they did set would be replaced.
    MapPanel(x, y, matrix_x, matrix_y, block.is_even, block.is_odd,
             block.even_shift, block.odd_shift);
    *matrix_y = (y % kTileHeight) + kTileHeight * (y / (kTileHeight * 2));
  }

  // Variants must place even and odd bands in different tiles of each 16-column slot, since both
  // bands use the same physical rows.
  virtual void MapPanel(int x, int y, int *matrix_x, int *matrix_y,
                        int vblock_is_even, int vblock_is_odd,
                        int even_vblock_shift, int odd_vblock_shift) const = 0;

 protected:
  static int ZColumn(int x, int even_vblock_shift, int odd_vblock_shift) {
    return x + ((x + even_vblock_shift) / 8) * 8 + odd_vblock_shift;
  }
};

class P10Outdoor1R1G1BMultiplexMapper1 : public P10Outdoor1R1G1BMultiplexBase {
 public:
  P10Outdoor1R1G1BMultiplexMapper1()
      : P10Outdoor1R1G1BMultiplexBase("P10Outdoor1R1G1-1") {}

  // Tiles run backwards in both bands, the even band one tile further right: x = 10 becomes 29 in
  // an even band and 21 in an odd one.
  void MapPanel(int x, int, int *matrix_x, int *, int vblock_is_even, int, int,
                int) const override {
    *matrix_x = 16 * (x / 8) + 8 * vblock_is_even + 7 - x % 8;
  }
};

class P10Outdoor1R1G1BMultiplexMapper2 : public P10Outdoor1R1G1BMultiplexBase {
 public:
  P10Outdoor1R1G1BMultiplexMapper2()
      : P10Outdoor1R1G1BMultiplexBase("P10Outdoor1R1G1-2") {}

  // Here the even band runs backwards and the odd one forwards: x = 10 becomes 21 or 10 + 8 + 8 =
  // 26.
  void MapPanel(int x, int, int *matrix_x, int *, int vblock_is_even, int,
                int even_vblock_shift, int odd_vblock_shift) const override {
    *matrix_x = vblock_is_even
                    ? 16 * (x / 8) + 7 - x % 8
                    : ZColumn(x, even_vblock_shift, odd_vblock_shift);
  }
};

class P10Outdoor1R1G1BMultiplexMapper3 : public P10Outdoor1R1G1BMultiplexBase {
 public:
  P10Outdoor1R1G1BMultiplexMapper3()
      : P10Outdoor1R1G1BMultiplexBase("P10Outdoor1R1G1-3") {}

  // The counterpart with the odd band reversed: x = 10 becomes 29 in an odd band and 18 in an even
  // one.
  void MapPanel(int x, int, int *matrix_x, int *, int, int vblock_is_odd,
                int even_vblock_shift, int odd_vblock_shift) const override {
    *matrix_x = vblock_is_odd ? 16 * (x / 8) + 15 - x % 8
                              : ZColumn(x, even_vblock_shift, odd_vblock_shift);
  }
};

// Outdoor panels in tiles of 8 x 5.
class P8Outdoor1R1G1BMultiplexBase : public MultiplexMapperBase {
 public:
  explicit P8Outdoor1R1G1BMultiplexBase(const char *name)
      : MultiplexMapperBase(name, 2) {}

  void MapSinglePanel(int x, int y, int *matrix_x,
                      int *matrix_y) const override {
    static const int kTileHeight = 5;
    const VerticalBlock block(y, kTileHeight);
    // Unlike in the 8 x 4 base, nothing is written afterwards, so MapPanel has to set the row as
    // well as the column.
    MapPanel(x, y, matrix_x, matrix_y, block.is_even, block.is_odd,
             block.even_shift, block.odd_shift);
  }

  virtual void MapPanel(int x, int y, int *matrix_x, int *matrix_y,
                        int vblock_is_even, int vblock_is_odd,
                        int even_vblock_shift, int odd_vblock_shift) const = 0;
};

class P8Outdoor1R1G1BMultiplexMapper : public P8Outdoor1R1G1BMultiplexBase {
 public:
  P8Outdoor1R1G1BMultiplexMapper()
      : P8Outdoor1R1G1BMultiplexBase("P8Outdoor1R1G1") {}

  // Counts from the far end on both axes, with constants that fit a 40x20 panel (80x10
  // electrically). (10, 13) lies in an even band and becomes column 79 - 16 - 2 = 61, row 9 - 5 -
  // 3 = 1.
  void MapPanel(int x, int y, int *matrix_x, int *matrix_y, int vblock_is_even,
                int, int, int) const override {
    *matrix_x =
        vblock_is_even ? 79 - 16 * (x / 8) - x % 8 : 64 - 16 * (x / 8) + x % 8;
    *matrix_y = 9 - 5 * (y / 10) - y % 5;
  }
};

class P10CoremanMapper : public MultiplexMapperBase {
 public:
  P10CoremanMapper() : MultiplexMapperBase("P10CoremanMapper", 4) {}

  void MapSinglePanel(int x, int y, int *matrix_x,
                      int *matrix_y) const override {
    // This is a tile number, built from both coordinates: 8 for the upper half of each eight rows,
    // 1 for the upper two of each four, and 2 per eight columns. (10, 0) gives 8 + 1 + 2 = 11,
    // thus column 11 * 8 + 2 = 90.
    const int mul_y =
        ((y & 4) == 0 ? 8 : 0) + ((y & 2) == 0 ? 1 : 0) + ((x >> 2) & ~1);
    *matrix_x = mul_y * 8 + x % 8;
    *matrix_y = (y & 1) + ((y >> 2) & ~1);
  }
};

class P10Outdoor32x16HalfScanMapper : public MultiplexMapperBase {
 public:
  P10Outdoor32x16HalfScanMapper()
      : MultiplexMapperBase("P10Outdoor32x16HalfScan", 4) {}

  void MapSinglePanel(int x, int y, int *matrix_x,
                      int *matrix_y) const override {
    // Each 8 visible columns own 32 physical ones, filled from the right by successive row pairs.
    // For x = 10, y = 0 gives 32 + 24 + 5 = 61 (reversed) and y = 2 gives 32 + 16 + 2 = 50.
    const int base = 32 * (x / 8);
    const bool reverse = (y % 4) < 2;
    const int offset = 8 * (3 - (y % 8) / 2);
    const int dx = x % 8;
    *matrix_x = base + offset + (reverse ? 7 - dx : dx);
    *matrix_y = (y & 1) + (y > 7 ? 2 : 0);
  }
};

class P10Outdoor32x16QuarterScanMapper : public MultiplexMapperBase {
 public:
  P10Outdoor32x16QuarterScanMapper()
      : MultiplexMapperBase("P10Outdoor32x16QuarterScanMapper", 4) {}

  // This wiring keeps half of the rows although it stretches four times.
  void EditColsRows(int *cols, int *rows) const override {
    // A 32x16 panel becomes 128x8 here, yet the inherited GetSizeMapping multiplies by four and
    // reports 32x32. Visible rows 16 to 31 then count as a second panel row, whose offset of 16 /
    // 4 = 4 reaches physical rows 4 to 7.
    panel_rows_ = *rows;
    panel_cols_ = *cols;
    *rows /= panel_stretch_factor_ / 2;
    *cols *= panel_stretch_factor_;
  }

  void MapSinglePanel(int x, int y, int *matrix_x,
                      int *matrix_y) const override {
    const int cell_starting_point = 32 * (x / 8);
    const int offset = 8 * (3 - y / 4);
    *matrix_x = cell_starting_point + offset + x % 8;
    *matrix_y = y % 4;
  }
};

// Append new wirings at the end: inserting one earlier would renumber those behind it and change
// what existing settings select.
MuxMapperList *CreateMultiplexMapperList() {
  MuxMapperList *result = new MuxMapperList;
  // The position in this list is the `multiplexing` value, from 1 on.
  result->push_back(new StripeMultiplexMapper());
  result->push_back(new CheckeredMultiplexMapper());
  result->push_back(new SpiralMultiplexMapper());
  result->push_back(new ZStripeMultiplexMapper("ZStripe", 0, 8));
  result->push_back(new ZStripeMultiplexMapper("ZnMirrorZStripe", 4, 4));
  result->push_back(new CoremanMapper());
  result->push_back(new Kaler2ScanMapper());
  result->push_back(new ZStripeMultiplexMapper("ZStripeUneven", 8, 0));
  result->push_back(new P10MapperZ());
  result->push_back(new QiangLiQ8());
  result->push_back(new InversedZStripe());
  result->push_back(new P10Outdoor1R1G1BMultiplexMapper1());
  result->push_back(new P10Outdoor1R1G1BMultiplexMapper2());
  result->push_back(new P10Outdoor1R1G1BMultiplexMapper3());
  result->push_back(new P10CoremanMapper());
  result->push_back(new P8Outdoor1R1G1BMultiplexMapper());
  result->push_back(new FlippedStripeMultiplexMapper());
  result->push_back(new P10Outdoor32x16HalfScanMapper());
  result->push_back(new P10Outdoor32x16QuarterScanMapper());
  return result;
}

}  // namespace

// The instances are const to callers, but EditColsRows still alters their recorded size. The
// static's initializer runs once even if several threads arrive together.
const MuxMapperList &GetRegisteredMultiplexMappers() {
  // Built once, never freed: matrices keep pointers into it.
  static const MuxMapperList *all_mappers = CreateMultiplexMapperList();
  return *all_mappers;
}

}  // namespace internal

std::string CreateAvailableMultiplexString(
    const internal::MuxMapperList &mappers) {
  std::string result;
  char buffer[256];
  for (size_t i = 0; i < mappers.size(); ++i) {
    if (i > 0) result.append("; ");
    // Numbers start at 1 to match the option. A name too long for the buffer is cut off by
    // snprintf; an empty list yields an empty string.
    snprintf(buffer, sizeof(buffer), "%d=%s", static_cast<int>(i + 1),
             mappers[i]->GetName());
    result.append(buffer);
  }
  return result;
}

}  // namespace rgb_matrix
