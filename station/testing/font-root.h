// A station root of the programs' tests that holds copies of the build's
// two fonts, so that a test may break one and mend it.
#ifndef STATION_TESTING_FONT_ROOT_H
#define STATION_TESTING_FONT_ROOT_H

#include <functional>
#include <string>
#include <vector>

#include "testing/temp-dir.h"

namespace testing_support {

class FontRoot {
 public:
  // Copies the fonts of `build_dir`/matrix/fonts and makes the copy the
  // station root (BRIZEL_STATION_ROOT); removed at destruction.
  explicit FontRoot(const std::string &build_dir);
  ~FontRoot();
  FontRoot(const FontRoot &) = delete;
  FontRoot &operator=(const FontRoot &) = delete;

  // The build's font `name` back in place (a directory there is removed
  // first).
  void Restore(const std::string &name) const;

 private:
  const TempDir scratch_;
  std::string build_dir_, root_;
};

// The ways a font file opens but holds no usable glyphs: a copy in
// progress, garbage, a directory, a BDF without characters. `make` turns
// the font at a path into it.
struct BrokenFont {
  const char *name;
  std::function<void(const std::string &path)> make;
};
const std::vector<BrokenFont> &BrokenFonts();

}  // namespace testing_support

#endif  // STATION_TESTING_FONT_ROOT_H
