// Multiplex mappers: panels whose scan wiring makes them electrically wider
// and flatter than they look.
#ifndef RGBMATRIX_MULTIPLEX_MAPPERS_INTERNAL_H
#define RGBMATRIX_MULTIPLEX_MAPPERS_INTERNAL_H

#include <string>
#include <vector>

#include "pixel-mapper.h"

namespace rgb_matrix {
namespace internal {

class MultiplexMapper : public PixelMapper {
 public:
  // Rewrites the panel geometry to the physical chain geometry.
  virtual void EditColsRows(int *cols, int *rows) const = 0;
};

// A wiring that repeats on every panel of the chain: the panel is
// panel_stretch_factor_ times wider and as many times flatter electrically.
class MultiplexMapperBase : public MultiplexMapper {
 public:
  MultiplexMapperBase(const char *name, int stretch_factor);

  const char *GetName() const override { return name_; }

  // Records the panel size, then stretches the columns and divides the rows.
  void EditColsRows(int *cols, int *rows) const override;

  bool GetSizeMapping(int matrix_width, int matrix_height, int *visible_width,
                      int *visible_height) const override;

  // Splits the canvas into panels and maps each through MapSinglePanel. A
  // panel wiring that yields no row leaves matrix_y at -1 (outside the map).
  void MapVisibleToMatrix(int matrix_width, int matrix_height, int visible_x,
                          int visible_y, int *matrix_x,
                          int *matrix_y) const override;

  // The wiring of one panel: (x, y) as the user sees it inside the panel of
  // panel_cols_ x panel_rows_, result inside its physical geometry. Leaves
  // *matrix_y untouched where the wiring has no row for y.
  virtual void MapSinglePanel(int x, int y, int *matrix_x,
                              int *matrix_y) const = 0;

 protected:
  const char *const name_;
  const int panel_stretch_factor_;
  // Recorded by EditColsRows; the shared instance serves one size at a time.
  mutable int panel_cols_;
  mutable int panel_rows_;
};

typedef std::vector<const MultiplexMapper *> MuxMapperList;

// The fixed, numbered list (the `multiplexing` option is 1-based into it).
const MuxMapperList &GetRegisteredMultiplexMappers();

}  // namespace internal

// "1=Stripe; 2=Checkered; ..." for the given list.
std::string CreateAvailableMultiplexString(
    const internal::MuxMapperList &mappers);

}  // namespace rgb_matrix

#endif  // RGBMATRIX_MULTIPLEX_MAPPERS_INTERNAL_H
