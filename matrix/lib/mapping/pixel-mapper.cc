// The named pixel mappers and the registry through which they are found.
#include "pixel-mapper.h"

#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <map>
#include <string>
#include <vector>

#include "fatal-assert.h"

namespace rgb_matrix {
namespace {

// Keeps a registry of named mappers that turn visible coordinates into canvas coordinates by
// rotating, mirroring or rearranging the chained panels. FindPixelMapper looks a name up
// regardless of case, passes chain, parallel and the parameter text to SetParameters, and returns
// the mapper only if that succeeds. GetSizeMapping and MapVisibleToMatrix then work from the
// values stored there. There is one object per registered name, so finding the same name again
// reconfigures the object that earlier callers hold.
class RotatePixelMapper : public PixelMapper {
 public:
  RotatePixelMapper() : angle_(0) {}

  const char *GetName() const override { return "Rotate"; }

  bool SetParameters(int chain, int parallel, const char *param) override {
    (void)chain;
    (void)parallel;
    if (param == NULL || param[0] == '\0') {
      angle_ = 0;
      return true;
    }
    char *end;
    const long angle = strtol(param, &end, 10);
    // strtol stops at the first character it can't use, so both "90x" and "abc" end up here. A
    // rejected parameter leaves the previous angle in place.
    if (*end != '\0') {
      fprintf(stderr, "Invalid rotate parameter '%s'\n", param);
      return false;
    }
    if (angle % 90 != 0) {
      fprintf(stderr, "Rotation needs to be multiple of 90 degrees\n");
      return false;
    }
    // In C++ the remainder of a negative number is negative or zero, hence the added 360: -90
    // becomes 270, and 450 becomes 90. This limits angle_ to the four cases MapVisibleToMatrix
    // handles.
    angle_ = static_cast<int>((angle % 360 + 360) % 360);
    return true;
  }

  bool GetSizeMapping(int matrix_width, int matrix_height, int *visible_width,
                      int *visible_height) const override {
    // Quarter turns swap the sides: a 64x32 canvas is seen as 32x64 at 90 and 270 degrees.
    if (angle_ % 180 == 0) {
      *visible_width = matrix_width;
      *visible_height = matrix_height;
    } else {
      *visible_width = matrix_height;
      *visible_height = matrix_width;
    }
    return true;
  }

  void MapVisibleToMatrix(int matrix_width, int matrix_height, int x, int y,
                          int *matrix_x, int *matrix_y) const override {
    switch (angle_) {
      case 0:
        *matrix_x = x;
        *matrix_y = y;
        break;
      // x and y are limited by the swapped size here. On a 64x32 canvas, visible (0, 0) is canvas
      // (63, 0) and visible (31, 63) is canvas (0, 31).
      case 90:
        *matrix_x = matrix_width - 1 - y;
        *matrix_y = x;
        break;
      case 180:
        *matrix_x = matrix_width - 1 - x;
        *matrix_y = matrix_height - 1 - y;
        break;
      case 270:
        *matrix_x = y;
        *matrix_y = matrix_height - 1 - x;
        break;
    }
  }

 private:
  int angle_;
};

class MirrorPixelMapper : public PixelMapper {
 public:
  MirrorPixelMapper() : horizontal_(true) {}

  const char *GetName() const override { return "Mirror"; }

  bool SetParameters(int chain, int parallel, const char *param) override {
    (void)chain;
    (void)parallel;
    if (param == NULL || param[0] == '\0') {
      horizontal_ = true;
      return true;
    }
    // A longer text draws this message but is not refused for its length; the first character
    // decides below, so "vertical" selects V.
    if (strlen(param) != 1) {
      fprintf(stderr,
              "Mirror parameter should be a single character:'V' or 'H'\n");
    }
    switch (param[0]) {
      case 'H':
      case 'h':
        horizontal_ = true;
        return true;
      case 'V':
      case 'v':
        horizontal_ = false;
        return true;
      default:
        fprintf(stderr, "Mirror parameter should be either 'V' or 'H'\n");
        return false;
    }
  }

  bool GetSizeMapping(int matrix_width, int matrix_height, int *visible_width,
                      int *visible_height) const override {
    *visible_width = matrix_width;
    *visible_height = matrix_height;
    return true;
  }

  void MapVisibleToMatrix(int matrix_width, int matrix_height, int x, int y,
                          int *matrix_x, int *matrix_y) const override {
    if (horizontal_) {
      *matrix_x = matrix_width - 1 - x;
      *matrix_y = y;
    } else {
      *matrix_x = x;
      *matrix_y = matrix_height - 1 - y;
    }
  }

 private:
  bool horizontal_;
};

// Folds the chain in the middle: the far half is the upper row of panels,
// the near half, turned by 180 degrees, the lower one.
class UArrangementMapper : public PixelMapper {
 public:
  UArrangementMapper() : parallel_(1) {}

  const char *GetName() const override { return "U-mapper"; }

  bool SetParameters(int chain, int parallel, const char *param) override {
    (void)param;
    if (chain < 2) {
      fprintf(stderr,
              "U-mapper: need at least --led-chain=4 for useful folding\n");
      return false;
    }
    // An even chain puts the fold, at half the canvas width, on a panel boundary. Only parallel is
    // stored, because the mapping takes the fold from the canvas width.
    if (chain % 2 != 0) {
      fprintf(stderr,
              "U-mapper: Chain (--led-chain) needs to be divisible by two\n");
      return false;
    }
    if (parallel < 1) {
      // A slab per parallel chain: without one there is nothing to fold.
      fprintf(stderr, "U-mapper: Parallel (--led-parallel) must be >= 1\n");
      return false;
    }
    parallel_ = parallel;
    return true;
  }

  bool GetSizeMapping(int matrix_width, int matrix_height, int *visible_width,
                      int *visible_height) const override {
    *visible_width = (matrix_width / 64) * 32;
    *visible_height = 2 * matrix_height;
    // Both sizes are already written when this check fails, so a caller must go by the return
    // value. The width is rounded down to a multiple of 32: 128 gives 64, 100 gives 32.
    if (matrix_height % parallel_ != 0) {
      fprintf(stderr,
              "%s For parallel=%d we would expect the height=%d to be "
              "divisible by %d ??\n",
              "U-mapper", parallel_, matrix_height, parallel_);
      return false;
    }
    return true;
  }

  void MapVisibleToMatrix(int matrix_width, int matrix_height, int x, int y,
                          int *matrix_x, int *matrix_y) const override {
    const int panel_height = matrix_height / parallel_;
    const int slab_height = 2 * panel_height;
    const int visible_width = (matrix_width / 64) * 32;
    // One slab is the folded height of one parallel chain. Its base must be taken before y is
    // reduced to the position inside the slab: with panels 32 high, y = 70 has base 32 and
    // remainder 6, so it reads row 38.
    const int base_y = (y / slab_height) * panel_height;
    y %= slab_height;
    // On a 128x32 canvas with parallel 1, visible (5, 10) lies in the far half at (69, 10).
    // Visible (5, 40) lies in the turned near half at (58, 23).
    if (y < panel_height) {
      *matrix_x = x + matrix_width / 2;
      *matrix_y = base_y + y;
    } else {
      *matrix_x = visible_width - 1 - x;
      *matrix_y = base_y + slab_height - 1 - y;
    }
  }

 private:
  int parallel_;
};

// Stacks each chain into a column of panels; parallel chains stand side by
// side. With "Z" every second panel row is turned (zig-zag cabling).
class VerticalMapper : public PixelMapper {
 public:
  VerticalMapper() : z_(false), chain_(1), parallel_(1) {}

  const char *GetName() const override { return "V-mapper"; }

  bool SetParameters(int chain, int parallel, const char *param) override {
    if (chain < 1 || parallel < 1) {
      // Both divide the canvas into panels.
      fprintf(stderr,
              "V-mapper: Chain (--led-chain) and parallel (--led-parallel) "
              "must be >= 1\n");
      return false;
    }
    chain_ = chain;
    parallel_ = parallel;
    // Text other than "Z" or "z", or none at all, selects plain stacking without an error.
    z_ = param != NULL && strcasecmp(param, "Z") == 0;
    return true;
  }

  bool GetSizeMapping(int matrix_width, int matrix_height, int *visible_width,
                      int *visible_height) const override {
    // Dividing by the stored values relies on SetParameters having refused anything below 1. A
    // 128x64 canvas with chain 4 and parallel 2 becomes 64 wide and 128 high.
    if (matrix_width / chain_ == 0 || matrix_height / parallel_ == 0) {
      // No whole panel: the mapping would divide by a panel size of zero.
      fprintf(stderr,
              "V-mapper: a canvas of %dx%d is too small for chain=%d, "
              "parallel=%d\n",
              matrix_width, matrix_height, chain_, parallel_);
      return false;
    }
    // A whole panel per chain link: the products stay within the canvas's
    // own pixel count.
    *visible_width = matrix_width * parallel_ / chain_;
    *visible_height = matrix_height * chain_ / parallel_;
    return true;
  }

  void MapVisibleToMatrix(int matrix_width, int matrix_height, int x, int y,
                          int *matrix_x, int *matrix_y) const override {
    const int panel_width = matrix_width / chain_;
    const int panel_height = matrix_height / parallel_;
    // The axes trade places: the visible panel row selects the position along the chain, the
    // visible panel column selects the parallel chain. On 128x32 with chain 4, (5, 40) is panel 1,
    // giving (37, 8), or (58, 23) when that panel is turned.
    const int x_panel_start = (y / panel_height) * panel_width;
    const int y_panel_start = (x / panel_width) * panel_height;
    const int x_within_panel = x % panel_width;
    const int y_within_panel = y % panel_height;
    const bool needs_flipping = z_ && (y / panel_height) % 2 == 1;
    if (needs_flipping) {
      *matrix_x = x_panel_start + panel_width - 1 - x_within_panel;
      *matrix_y = y_panel_start + panel_height - 1 - y_within_panel;
    } else {
      *matrix_x = x_panel_start + x_within_panel;
      *matrix_y = y_panel_start + y_within_panel;
    }
  }

 private:
  bool z_;
  int chain_;
  int parallel_;
};

typedef std::map<std::string, PixelMapper *> MapperByName;

std::string LowerCase(const char *name) {
  std::string result(name);
  // tolower is undefined for negative values other than EOF, which a plain char above 127 may be;
  // the cast to unsigned char avoids that.
  for (char &c : result) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return result;
}

// Takes the registry as an argument because CreateMapperMap calls it while the static in
// GetMapperMap is still being initialized; going through GetMapperMap there would re-enter that
// initialization.
void RegisterPixelMapperInternal(MapperByName *registry, PixelMapper *mapper) {
  RGBM_ASSERT(mapper != NULL);
  // A replaced mapper is not freed: whoever found it may still hold it.
  (*registry)[LowerCase(mapper->GetName())] = mapper;
}

MapperByName *CreateMapperMap() {
  MapperByName *result = new MapperByName();
  RegisterPixelMapperInternal(result, new RotatePixelMapper());
  RegisterPixelMapperInternal(result, new UArrangementMapper());
  RegisterPixelMapperInternal(result, new VerticalMapper());
  RegisterPixelMapperInternal(result, new MirrorPixelMapper());
  return result;
}

MapperByName *GetMapperMap() {
  // Built on first use, so registering works even from the constructor of a static object
  // elsewhere. The map has no lock of its own: registration must not overlap with lookups in other
  // threads.
  static MapperByName *singleton_instance = CreateMapperMap();
  return singleton_instance;
}

}  // namespace

// The registry keeps the pointer, so the mapper must outlive its use. A name that differs only in
// case replaces the earlier entry, built-in ones included.
void RegisterPixelMapper(PixelMapper *mapper) {
  RegisterPixelMapperInternal(GetMapperMap(), mapper);
}

std::vector<std::string> GetAvailablePixelMappers() {
  std::vector<std::string> result;
  // The map orders entries by lower-case key, while the list carries the spelling from GetName().
  for (const auto &entry : *GetMapperMap()) {
    result.push_back(entry.second->GetName());
  }
  return result;
}

const PixelMapper *FindPixelMapper(const char *name, int chain, int parallel,
                                   const char *parameter) {
  // Tested before LowerCase, which builds a std::string from the name and can't take NULL.
  if (name == NULL) {
    fprintf(stderr, "(null): no such mapper\n");
    return NULL;
  }
  MapperByName *registry = GetMapperMap();
  MapperByName::const_iterator found = registry->find(LowerCase(name));
  if (found == registry->end()) {
    fprintf(stderr, "%s: no such mapper\n", name);
    return NULL;
  }
  PixelMapper *mapper = found->second;
  // A refused parameter gives NULL like an unknown name, but the mapper stays registered and can
  // be tried again with other values.
  if (!mapper->SetParameters(chain, parallel, parameter)) return NULL;
  return mapper;
}

}  // namespace rgb_matrix
