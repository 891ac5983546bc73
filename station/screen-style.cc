/*
 * Supplies the fonts and drawing helpers that the screens share. LoadStationFonts loads from paths
 * built once under the station root and hands the first failing path to ReportFontFailure, which
 * adds the reason from FontFailureLine. FontHasGlyphs finds fonts that load but cannot draw a
 * text.
 */
#include "screen-style.h"

#include <errno.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <iostream>
#include <utility>

#include "station-root.h"

namespace station {

const std::string &SmallFontPath() {
  static const std::string path = StationPath("matrix/fonts/6x9.bdf");
  return path;
}

const std::string &LargeFontPath() {
  static const std::string path = StationPath("matrix/fonts/9x18B.bdf");
  return path;
}

bool LoadStationFonts(rgb_matrix::Font *small, rgb_matrix::Font *large) {
  for (const auto &[font, path] : {std::make_pair(small, &SmallFontPath()),
                                   std::make_pair(large, &LargeFontPath())}) {
    if (!font->LoadFont(path->c_str())) {
      ReportFontFailure("Error loading font!", *path);
      return false;
    }
  }
  return true;
}

std::string FontFailureLine(const std::string &path) {
  struct stat st;
  const char *why = "not a usable font";
  // access() runs only when stat() succeeded, so errno belongs to the call that failed. When both
  // succeed, the file is readable and its content is to blame.
  if (stat(path.c_str(), &st) != 0 || access(path.c_str(), R_OK) != 0) {
    why = strerror(errno);
  }
  return "  font file " + path + ": " + why;
}

void ReportFontFailure(const char *message, const std::string &path) {
  std::cerr << message << "\n" << FontFailureLine(path) << std::endl;
}

void FillRect(rgb_matrix::Canvas *canvas, int x0, int y0, int x1, int y1,
              const rgb_matrix::Color &color) {
  for (int x = x0; x < x1; ++x) {
    for (int y = y0; y < y1; ++y) {
      canvas->SetPixel(x, y, color.r, color.g, color.b);
    }
  }
}

bool FontHasGlyphs(const rgb_matrix::Font &font, const std::string &text) {
  // Looks up single bytes, so a multi-byte UTF-8 character would be checked as several unrelated
  // ones.
  for (unsigned char c : text) {
    if (font.CharacterWidth(c) < 0) return false;
  }
  return true;
}

}  // namespace station
