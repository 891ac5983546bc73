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

typedef std::vector<const MultiplexMapper *> MuxMapperList;

// The fixed, numbered list (the `multiplexing` option is 1-based into it).
const MuxMapperList &GetRegisteredMultiplexMappers();

}  // namespace internal

// "1=Stripe; 2=Checkered; ..." for the given list.
std::string CreateAvailableMultiplexString(
    const internal::MuxMapperList &mappers);

}  // namespace rgb_matrix

#endif  // RGBMATRIX_MULTIPLEX_MAPPERS_INTERNAL_H
