/*
 * Locates the two station fonts under the station root and loads them.
 */
#include "screen-style.h"

#include "station-root.h"

namespace station {

const std::string &SmallFontPath() {
  // Built on the first call and kept until exit, so the returned reference stays valid.
  static const std::string path = StationPath("matrix/fonts/6x9.bdf");
  return path;
}

const std::string &LargeFontPath() {
  static const std::string path = StationPath("matrix/fonts/9x18B.bdf");
  return path;
}

bool LoadStationFonts(rgb_matrix::Font *small, rgb_matrix::Font *large) {
  return small->LoadFont(SmallFontPath().c_str()) &&
         large->LoadFont(LargeFontPath().c_str());
}

}  // namespace station
