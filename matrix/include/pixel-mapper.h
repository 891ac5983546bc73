// Pixel mappers rearrange the visible canvas over the physical panels.
#ifndef RGBMATRIX_PIXEL_MAPPER_H
#define RGBMATRIX_PIXEL_MAPPER_H

#include <string>
#include <vector>

namespace rgb_matrix {

class PixelMapper {
 public:
  virtual ~PixelMapper() {}

  virtual const char *GetName() const = 0;

  // Configures the mapper; false rejects the configuration.
  virtual bool SetParameters(int chain, int parallel,
                             const char *parameter_string) {
    (void)chain;
    (void)parallel;
    (void)parameter_string;
    return true;
  }

  // The size of the canvas this mapper offers on top of one of
  // matrix_width x matrix_height; false refuses.
  virtual bool GetSizeMapping(int matrix_width, int matrix_height,
                              int *visible_width,
                              int *visible_height) const = 0;

  // The position under visible pixel (x, y).
  virtual void MapVisibleToMatrix(int matrix_width, int matrix_height, int x,
                                  int y, int *matrix_x,
                                  int *matrix_y) const = 0;
};

// Registers a mapper under its lower-cased name (replacing one of that
// name); registered mappers live until the process ends.
void RegisterPixelMapper(PixelMapper *mapper);

// Names of all registered mappers, ordered by their lower-cased names.
std::vector<std::string> GetAvailablePixelMappers();

// The registered mapper of that name (case-insensitive), configured with the
// parameters; NULL (after a message) when unknown or misconfigured. There is
// one shared instance per name: each lookup re-configures it, so apply the
// result before looking up the next mapper.
const PixelMapper *FindPixelMapper(const char *name, int chain, int parallel,
                                   const char *parameter = NULL);

}  // namespace rgb_matrix

#endif  // RGBMATRIX_PIXEL_MAPPER_H
